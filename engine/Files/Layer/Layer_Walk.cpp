// Walks that run game code, and the records released while they run.
#include <vector>

#include "Files/Layer/Layer.h"

namespace {

struct DeferredMove {
    CRoom* room;
    CLayer* layer;
    int32_t depth;
};

int32_t g_WalkDepth = 0;
std::vector<CLayer*> g_DeferredLayers;
std::vector<CLayerElement*> g_DeferredElements;
std::vector<DeferredMove> g_DeferredMoves;

CLayerElement* SkipReleased(CLayerElement* element)
{
    while (element && element->released)
        element = element->next;
    return element;
}

// Each moved layer that is still in its room goes from its place to its new
// depth's. Every one first takes back the depth of its place, so that each
// move finds the list in order.
void MoveDeferred()
{
    std::vector<DeferredMove> moves;
    moves.swap(g_DeferredMoves);
    for (DeferredMove& move : moves) {
        move.depth = move.layer->depth;
        move.layer->depth = move.layer->placeDepth;
        move.layer->movePending = false;
    }
    for (const DeferredMove& move : moves) {
        CLayer* layer = move.layer;
        if (layer->beingDestroyed || Layer_FindByID(move.room, layer->id) != layer)
            layer->depth = move.depth;
        else
            Layer_SetDepth(move.room, layer, move.depth, false);
    }
}

void ReleaseDeferred()
{
    MoveDeferred();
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

void Layer_DeferMove(CRoom* room, CLayer* layer)
{
    if (layer->movePending)
        return;
    layer->movePending = true;
    layer->placeDepth = layer->depth;
    g_DeferredMoves.push_back({room, layer, layer->depth});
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
