// Walks that run game code, and the records released while they run.
#include <vector>

#include "Files/Layer/Layer.h"

namespace {

int32_t g_WalkDepth = 0;
std::vector<CLayer*> g_DeferredLayers;
std::vector<CLayerElement*> g_DeferredElements;

CLayerElement* SkipReleased(CLayerElement* element)
{
    while (element && element->released)
        element = element->next;
    return element;
}

void ReleaseDeferred()
{
    if (g_DeferredElements.empty() && g_DeferredLayers.empty())
        return;
    // Releasing may not start a walk, but take the lists first all the same.
    std::vector<CLayerElement*> elements;
    std::vector<CLayer*> layers;
    elements.swap(g_DeferredElements);
    layers.swap(g_DeferredLayers);
    for (CLayerElement* element : elements) {
        element->released = false;
        ElementPool_Release(element);
    }
    for (CLayer* layer : layers)
        LayerPool_Release(layer);
}

}  // namespace

void Layer_BeginWalk()
{
    ++g_WalkDepth;
}

void Layer_EndWalk()
{
    if (--g_WalkDepth == 0)
        ReleaseDeferred();
}

bool Layer_InWalk()
{
    return g_WalkDepth > 0;
}

void Layer_DeferRelease(CLayer* layer)
{
    g_DeferredLayers.push_back(layer);
}

void Layer_DeferRelease(CLayerElement* element)
{
    element->released = true;
    g_DeferredElements.push_back(element);
}

CLayerElement* LayerWalk_First(const CLayer* layer)
{
    return layer->beingDestroyed ? nullptr : SkipReleased(layer->elementHead);
}

CLayerElement* LayerWalk_Next(const CLayer* layer, const CLayerElement* element)
{
    if (layer->beingDestroyed)
        return nullptr;
    CLayerElement* next = SkipReleased(element->next);
    return next && next->layer == layer ? next : nullptr;
}
