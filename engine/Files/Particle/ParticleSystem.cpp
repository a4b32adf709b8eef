// The particle system table: slots reused lowest first; each system owns its
// particle and emitter arrays.
#include "Files/Particle/ParticleSystem.h"

#include "Files/Particle/ParticleEmitter.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"

namespace {

// The table holds pointers, so growing it leaves the systems themselves where they are. A null
// entry is a free slot.
ParticleSystem** g_ParticleSystems = nullptr;
int32_t g_ParticleSystemCount = 0;

// The slot is not marked as taken: the caller must store a system in it before asking for another.
int32_t ParticleSystemTable_TakeSlot()
{
    int32_t index = 0;
    while (index < g_ParticleSystemCount && g_ParticleSystems[index])
        ++index;
    if (index == g_ParticleSystemCount) {
        g_ParticleSystems = MemoryManager_GrowArray(g_ParticleSystems, uint64_t(index) + 1, __FILE__, __LINE__);
        g_ParticleSystemCount = index + 1;
    }
    return index;
}

}  // namespace

ParticleSystem* ParticleSystem_Get(int32_t index)
{
    if (index < 0 || index >= g_ParticleSystemCount)
        return nullptr;
    return g_ParticleSystems[index];
}

bool ParticleSystem_Exists(int32_t index)
{
    return ParticleSystem_Get(index) != nullptr;
}

int32_t ParticleSystem_Create(int32_t layerId, bool persistent)
{
    CLayerParticleElement* element = nullptr;
    // The element comes first, so that a refused layer returns before a slot or memory is taken.
    if (g_GameVersion2 && !ParticleSystem_NewElement(layerId, &element))
        return -1;
    const int32_t index = ParticleSystemTable_TakeSlot();
    auto* system = static_cast<ParticleSystem*>(LX_ALLOC(sizeof(ParticleSystem), true));
    // Element 0 would read as a real one, so "none" has to be set explicitly.
    system->layerElement = -1;
    // The system must be in the table before the clear, which looks it up by index. The clear then
    // sets the defaults, and moves no element as none is attached yet.
    g_ParticleSystems[index] = system;
    ParticleSystem_Clear(index, false);
    if (g_GameVersion2)
        ParticleSystem_AttachElement(index, element, layerId, persistent);
    return index;
}

// The system keeps its slot and index. layerElement, destroyAtRoomEnd and sameTypeReportEnd are
// not reset here.
void ParticleSystem_Clear(int32_t index, bool moveElement)
{
    ParticleSystem* system = ParticleSystem_Get(index);
    if (!system)
        return;
    ParticleSystem_ClearParticles(index);
    ParticleEmitter_DestroyAll(index);
    system->oldToNew = true;
    system->depth = 0.0f;
    system->x = 0.0f;
    system->y = 0.0f;
    system->automaticUpdate = true;
    system->automaticDraw = true;
    if (moveElement)
        ParticleSystem_MoveElement(index);
}

void ParticleSystem_Destroy(int32_t index)
{
    ParticleSystem* system = ParticleSystem_Get(index);
    if (!system)
        return;
    // The clear releases both arrays while the system can still be found, without moving an
    // element that is about to be deleted.
    ParticleSystem_Clear(index, false);
    // Deletion goes by index, so it comes before the system is freed and its slot emptied.
    if (g_GameVersion2)
        ParticleSystem_DeleteElement(index);
    MemoryManager_Free(system);
    // The table keeps its length; the null makes this index available to a later create.
    g_ParticleSystems[index] = nullptr;
}

void ParticleSystem_DestroyAll()
{
    // Empty slots need no test, as destroying one does nothing. The length stays fixed during the
    // loop, and the table itself goes last.
    for (int32_t i = 0; i < g_ParticleSystemCount; ++i)
        ParticleSystem_Destroy(i);
    MemoryManager_Free(g_ParticleSystems);
    g_ParticleSystems = nullptr;
    g_ParticleSystemCount = 0;
}

void ParticleSystem_SetDrawOrder(int32_t index, bool oldToNew)
{
    if (ParticleSystem* system = ParticleSystem_Get(index))
        system->oldToNew = oldToNew;
}

void ParticleSystem_SetPosition(int32_t index, float x, float y)
{
    if (ParticleSystem* system = ParticleSystem_Get(index)) {
        system->x = x;
        system->y = y;
    }
}

void ParticleSystem_SetAutomaticUpdate(int32_t index, bool automatic)
{
    if (ParticleSystem* system = ParticleSystem_Get(index))
        system->automaticUpdate = automatic;
}

void ParticleSystem_SetAutomaticDraw(int32_t index, bool automatic)
{
    if (ParticleSystem* system = ParticleSystem_Get(index))
        system->automaticDraw = automatic;
}

int32_t ParticleSystem_TableLength()
{
    // This bounds a loop over the indices; it is not the number of systems, since destroyed ones
    // leave gaps.
    return g_ParticleSystemCount;
}

int32_t ParticleSystem_GetCounts(int32_t* lastIndex, int32_t* length)
{
    int32_t count = 0;
    // With slots 0 and 2 filled and 1 empty, the result is 2, the last index 2 and the length 3.
    // An empty table gives 0, -1 and 0.
    int32_t last = -1;
    for (int32_t i = 0; i < g_ParticleSystemCount; ++i) {
        if (g_ParticleSystems[i]) {
            ++count;
            last = i;
        }
    }
    *lastIndex = last;
    *length = g_ParticleSystemCount;
    return count;
}
