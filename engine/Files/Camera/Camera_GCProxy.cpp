/*
 * Ties a camera's script values to the garbage collector through a rooted object. The proxy is
 * deleted in its two Free methods, when the collector reclaims it, so it can outlive its camera.
 */
#include "Files/Camera/Camera_GCProxy.h"

#include "Files/Camera/Camera.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"

Camera_GCProxy::Camera_GCProxy(CCamera* owner) : VXObjectBase(0, VALUE_UNSET), camera(owner)
{
    RegisterWithCollector();
    objectKind = OBJECT_KIND_CONTAINER;
}

bool Camera_GCProxy::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    const bool marked = VXObjectBase::Mark(bitmap, bitmapSize);
    // Null once the camera has released its proxy; a collection may still reach the proxy after
    // that.
    if (camera) {
        RValue_MarkGray(&camera->beginScript);
        RValue_MarkGray(&camera->endScript);
        RValue_MarkGray(&camera->updateScript);
    }
    return marked;
}

void Camera_GCProxy::Free(bool recycle)
{
    FreeMembers(recycle, nullptr);
    delete this;
}

void Camera_GCProxy::FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue)
{
    FreeMembers(recycle, queue);
    delete this;
}

Camera_GCProxy* Camera_GCProxy_Create(CCamera* owner)
{
    auto* proxy = new Camera_GCProxy(owner);
    GC_AddRoot(proxy);
    return proxy;
}

void Camera_GCProxy_Release(Camera_GCProxy* proxy)
{
    // Cleared before the root goes, so that a later Mark cannot follow a pointer to a destroyed
    // camera.
    proxy->camera = nullptr;
    GC_RemoveRoot(proxy);
}
