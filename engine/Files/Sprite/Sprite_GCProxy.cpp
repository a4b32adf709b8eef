/*
 * Lets the collector reach a sprite's nine-slice through a rooted object, which Release cuts off
 * from the sprite before it gives up the root.
 */
#include "Files/Sprite/Sprite_GCProxy.h"

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"

Sprite_GCProxy::Sprite_GCProxy(CSprite* owningSprite) : VXObjectBase(0, VALUE_UNSET), owner(owningSprite)
{
    RegisterWithCollector();
    objectKind = OBJECT_KIND_CONTAINER;
}

bool Sprite_GCProxy::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    const bool marked = VXObjectBase::Mark(bitmap, bitmapSize);
    // After Release the proxy may still be marked until it is reclaimed, so a null owner has to be
    // accepted.
    if (owner && owner->nineslice)
        owner->nineslice->Mark(bitmap, bitmapSize);
    return marked;
}

void Sprite_GCProxy::Free(bool recycle)
{
    // Members go first; nothing may touch the object after it deletes itself.
    FreeMembers(recycle, nullptr);
    delete this;
}

void Sprite_GCProxy::FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue)
{
    FreeMembers(recycle, queue);
    delete this;
}

Sprite_GCProxy* Sprite_GCProxy_Create(CSprite* owner)
{
    auto* proxy = new Sprite_GCProxy(owner);
    GC_AddRoot(proxy);
    return proxy;
}

void Sprite_GCProxy_Release(Sprite_GCProxy* proxy)
{
    proxy->owner = nullptr;
    GC_RemoveRoot(proxy);
}
