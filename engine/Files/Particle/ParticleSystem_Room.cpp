// Particle systems across room changes in games with layers. At a room's end
// every system leaves its layer; a system that is not persistent is
// destroyed, a persistent one keeps the name of the named layer it stood on
// (one entry per system slot) and finds that layer again at the next room's
// start.
#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Layer/Layer.h"
#include "Files/Particle/ParticleSystem.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"

namespace {

// Owned names by system slot; null where there is none.
char** g_ParticleLayerNames = nullptr;
int32_t g_ParticleLayerNameCount = 0;

// Makes the table hold an entry for every system slot, new entries empty.
void ParticleRoom_SizeNames()
{
    const int32_t length = ParticleSystem_TableLength();
    if (length <= g_ParticleLayerNameCount)
        return;
    g_ParticleLayerNames = MemoryManager_GrowArray(g_ParticleLayerNames, uint64_t(length), __FILE__, __LINE__);
    for (int32_t i = g_ParticleLayerNameCount; i < length; ++i)
        g_ParticleLayerNames[i] = nullptr;
    g_ParticleLayerNameCount = length;
}

// The name worth keeping of the layer holding the system's element: a layer
// that the game made and named.
char* ParticleRoom_KeptName(const ParticleSystem& system)
{
    CLayer* layer = nullptr;
    if (!Layer_FindElement(Room_Current, system.layerElement, &layer) || !layer || layer->managed || !layer->name)
        return nullptr;
    return String_Duplicate(layer->name);
}

// Puts the element on the layer of the kept name in the current room, made
// at the system's depth when missing; false when it is not added.
bool ParticleRoom_AddByName(CLayerParticleElement* element, const char* name, int32_t depth)
{
    if (!name || !Room_Current)
        return false;
    CLayer* layer = Layer_FindByName(Room_Current, name);
    if (!layer)
        layer = Layer_Create(Room_Current, depth, name);
    return Layer_AddElement(Room_Current, layer, element, true) >= 0;
}

}  // namespace

void ParticleSystem_RoomEnd()
{
    if (!g_GameVersion2)
        return;
    ParticleRoom_SizeNames();
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        ParticleSystem* system = ParticleSystem_Get(i);
        if (!system)
            continue;
        char* name = nullptr;
        if (system->layerElement >= 0) {
            name = ParticleRoom_KeptName(*system);
            ParticleSystem_DeleteElement(i);
        }
        if (system->destroyAtRoomEnd) {
            MemoryManager_Free(name);
            ParticleSystem_Destroy(i);
            continue;
        }
        MemoryManager_Free(g_ParticleLayerNames[i]);
        g_ParticleLayerNames[i] = name;
    }
}

void ParticleSystem_RoomStart()
{
    if (!g_GameVersion2)
        return;
    ParticleRoom_SizeNames();
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        ParticleSystem* system = ParticleSystem_Get(i);
        if (!system || system->layerElement >= 0)
            continue;
        const int32_t depth = Real_ToInt32(system->depth);
        CLayerParticleElement* element = Layer_NewParticleElement();
        if (!ParticleRoom_AddByName(element, g_ParticleLayerNames[i], depth) &&
            Layer_AddElementAtDepth(Room_Current, depth, element, true, true) < 0) {
            ElementPool_Release(element);
            continue;
        }
        system->layerElement = element->id;
        element->systemId = i;
    }
    ParticleSystem_ForgetLayerNames();
}

void ParticleSystem_ForgetLayerNames()
{
    for (int32_t i = 0; i < g_ParticleLayerNameCount; ++i)
        MemoryManager_Free(g_ParticleLayerNames[i]);
    MemoryManager_Free(g_ParticleLayerNames);
    g_ParticleLayerNames = nullptr;
    g_ParticleLayerNameCount = 0;
}
