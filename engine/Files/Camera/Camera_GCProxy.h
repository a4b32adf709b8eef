// Keeps the methods stored in a camera's scripts alive for the garbage
// collector: a rooted object that marks its camera's three script values.
#pragma once

#include "Files/Code/Value/VXObjectBase.h"

class CCamera;

class Camera_GCProxy : public VXObjectBase {
public:
    explicit Camera_GCProxy(CCamera* owner);
    ~Camera_GCProxy() override = default;
    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;

    CCamera* camera;
};

// A registered, rooted proxy for the camera.
Camera_GCProxy* Camera_GCProxy_Create(CCamera* owner);
// The proxy forgets its camera and stops being a root; the collector reclaims it.
void Camera_GCProxy_Release(Camera_GCProxy* proxy);
