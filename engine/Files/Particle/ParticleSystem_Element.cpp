// The layer element of a particle system in games with layers. A system's
// element always lies in the current room; a layer of another room stands
// for a managed layer of the current one. A managed layer left empty goes
// with the element.
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Particle/ParticleSystem.h"
#include "Lumbrix/GameHeader.h"

namespace {

// Puts the element on the first managed layer of the current room at the
// depth, made when missing; false, with the element back in its pool, when
// there is no room.
bool ParticleElement_AddAtDepth(CLayerParticleElement* element, int32_t depth)
{
    if (Layer_AddElementAtDepth(Room_Current, depth, element, true, true) >= 0)
        return true;
    ElementPool_Release(element);
    return false;
}

void ParticleElement_Bind(int32_t index, ParticleSystem* system, CLayerParticleElement* element)
{
    system->layerElement = element->id;
    element->systemId = index;
}

int32_t ParticleElement_Depth(const ParticleSystem& system)
{
    return Real_ToInt32(system.depth);
}

}  // namespace

bool ParticleSystem_NewElement(int32_t layerId, CLayerParticleElement** out)
{
    *out = nullptr;
    CLayerParticleElement* element = Layer_NewParticleElement();
    if (layerId == -1) {
        if (ParticleElement_AddAtDepth(element, 0))
            *out = element;
        return true;
    }
    CRoom* room = Layer_GetTargetRoomObj();
    CLayer* layer = Layer_FindByID(room, layerId);
    if (!room || !layer) {
        ElementPool_Release(element);
        return false;
    }
    if (room != Room_Current) {
        if (ParticleElement_AddAtDepth(element, 0))
            *out = element;
        return true;
    }
    if (Layer_AddElement(room, layer, element, true) < 0) {
        ElementPool_Release(element);
        return false;
    }
    *out = element;
    return true;
}

void ParticleSystem_AttachElement(int32_t index, CLayerParticleElement* element, int32_t layerId, bool persistent)
{
    ParticleSystem* system = ParticleSystem_Get(index);
    if (!system)
        return;
    system->destroyAtRoomEnd = !persistent;
    if (!element)
        return;
    ParticleElement_Bind(index, system, element);
    if (layerId != -1 && element->layer)
        system->depth = float(element->layer->depth);
}

void ParticleSystem_MoveElement(int32_t index)
{
    ParticleSystem* system = ParticleSystem_Get(index);
    if (!system || !g_GameVersion2)
        return;
    CLayer* layer = nullptr;
    if (system->layerElement >= 0 && Layer_FindElement(Room_Current, system->layerElement, &layer) && layer &&
        layer->depth == 0)
        return;
    ParticleSystem_DeleteElement(index);
    CLayerParticleElement* element = Layer_NewParticleElement();
    if (ParticleElement_AddAtDepth(element, 0))
        ParticleElement_Bind(index, system, element);
}

void ParticleSystem_DeleteElement(int32_t index)
{
    ParticleSystem* system = ParticleSystem_Get(index);
    if (!system)
        return;
    if (system->layerElement >= 0)
        Layer_DeleteElement(Room_Current, system->layerElement, true, false);
    system->layerElement = -1;
}

void ParticleSystem_SetDepth(int32_t index, float depth)
{
    ParticleSystem* system = ParticleSystem_Get(index);
    if (!system)
        return;
    system->depth = depth;
    for (int32_t i = 0; i < g_ParticleDepthList.count; ++i) {
        if (g_ParticleDepthList.items[i] == index)
            return;
    }
    ParticleDepthList_Add(index);
}

void ParticleSystem_ApplyDepthChange(int32_t index)
{
    ParticleSystem* system = ParticleSystem_Get(index);
    // Without layers a room is drawn by depth: a layer made here would turn it into a room with layers.
    if (!system || !g_GameVersion2)
        return;
    ParticleSystem_DeleteElement(index);
    CLayerParticleElement* element = Layer_NewParticleElement();
    if (ParticleElement_AddAtDepth(element, ParticleElement_Depth(*system)))
        ParticleElement_Bind(index, system, element);
}

void ParticleSystem_SetLayer(int32_t index, int32_t layerId)
{
    ParticleSystem* system = ParticleSystem_Get(index);
    if (!system || !g_GameVersion2)
        return;
    ParticleSystem_DeleteElement(index);
    CLayerParticleElement* element = Layer_NewParticleElement();
    CRoom* room = Layer_GetTargetRoomObj();
    if (!room) {
        ElementPool_Release(element);
        return;
    }
    CLayer* layer = Layer_FindByID(room, layerId);
    if (layer && room == Room_Current) {
        if (Layer_AddElement(room, layer, element, true) < 0) {
            ElementPool_Release(element);
            return;
        }
        ParticleElement_Bind(index, system, element);
        system->depth = float(layer->depth);
        return;
    }
    if (ParticleElement_AddAtDepth(element, ParticleElement_Depth(*system)))
        ParticleElement_Bind(index, system, element);
}

int32_t ParticleSystem_GetLayer(int32_t index)
{
    const ParticleSystem* system = ParticleSystem_Get(index);
    CLayer* layer = nullptr;
    if (!system || system->layerElement < 0 || !Layer_FindElement(Room_Current, system->layerElement, &layer) || !layer)
        return -1;
    return layer->id;
}
