// Keeps the structs and methods a layer stores (its begin and end scripts
// and its effect) alive for the garbage collector: a rooted object that
// marks the three values of its layer.
#pragma once

#include "Files/Code/Value/VXObjectBase.h"

struct CLayer;

class Layer_GCProxy : public VXObjectBase {
public:
    explicit Layer_GCProxy(CLayer* owner);
    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;

    CLayer* layer;
};

// Whether the value is one the collector can reclaim under the layer: a struct or a method.
bool Layer_GCProxy_Needed(const RValue* value);
// Makes the layer's registered, rooted proxy when it has none.
void Layer_GCProxy_Ensure(CLayer* layer);
// The proxy forgets its layer and stops being a root; the collector reclaims it.
void Layer_GCProxy_Detach(CLayer* layer);
