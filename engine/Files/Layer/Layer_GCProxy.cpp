/*
 * Links a layer's stored values to the garbage collector through a proxy object. The proxy is made
 * and rooted once per layer, passes marking on to the layer's values, and on detaching is cut off
 * from the layer and left for the collector to free.
 */
#include "Files/Layer/Layer_GCProxy.h"

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Layer/Layer.h"

Layer_GCProxy::Layer_GCProxy(CLayer* owner) : VXObjectBase(0, VALUE_UNSET), layer(owner)
{
    RegisterWithCollector();
    objectKind = OBJECT_KIND_CONTAINER;
}

bool Layer_GCProxy::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    // A detached proxy may still be marked before it is reclaimed, and then has no layer to read.
    if (layer) {
        RValue_MarkGray(&layer->beginScript);
        RValue_MarkGray(&layer->endScript);
        RValue_MarkGray(&layer->effect);
    }
    return true;
}

void Layer_GCProxy::Free(bool recycle)
{
    FreeMembers(recycle, nullptr);
    // Nothing may touch a member after this.
    delete this;
}

void Layer_GCProxy::FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue)
{
    FreeMembers(recycle, queue);
    delete this;
}

bool Layer_GCProxy_Needed(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj;
}

void Layer_GCProxy_Ensure(CLayer* layer)
{
    if (layer->gcProxy)
        return;
    layer->gcProxy = new Layer_GCProxy(layer);
    GC_AddRoot(layer->gcProxy);
}

void Layer_GCProxy_Detach(CLayer* layer)
{
    Layer_GCProxy* proxy = layer->gcProxy;
    if (!proxy)
        return;
    // The proxy can outlive the layer, so its pointer back is cleared first.
    proxy->layer = nullptr;
    GC_RemoveRoot(proxy);
    layer->gcProxy = nullptr;
}
