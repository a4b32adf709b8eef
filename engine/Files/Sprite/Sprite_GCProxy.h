// Keeps a sprite's nine-slice object alive for the garbage collector: a
// rooted object that marks the nine-slice object of its owning sprite.
#pragma once

#include "Files/Code/Value/VXObjectBase.h"

class CSprite;

class Sprite_GCProxy : public VXObjectBase {
public:
    explicit Sprite_GCProxy(CSprite* owner);
    ~Sprite_GCProxy() override = default;
    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;

    CSprite* owner;
};

// A registered, rooted proxy for the sprite.
Sprite_GCProxy* Sprite_GCProxy_Create(CSprite* owner);
// The proxy forgets its sprite and stops being a root; the collector reclaims it.
void Sprite_GCProxy_Release(Sprite_GCProxy* proxy);
