// Emitter slots of a system: reused first free, never shrinking until the
// system is cleared; a count of those in use over all systems.
#include "Files/Particle/ParticleEmitter.h"

#include <cstring>

#include "Files/Particle/ParticleSystem.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// Follows every change of an inUse flag: create raises it, destroying one or all lowers it, and
// clearing an emitter leaves it alone.
int32_t g_ParticleEmittersInUse = 0;

ParticleEmitter* ParticleEmitter_Slot(int32_t system, int32_t emitter)
{
    ParticleSystem* owner = ParticleSystem_Get(system);
    if (!owner || emitter < 0 || emitter >= owner->emitterCount)
        return nullptr;
    // The pointer leads into the system's array, so don't keep it across a create, which may move
    // the array, or a destroy of all.
    return &owner->emitters[emitter];
}

}  // namespace

ParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter)
{
    ParticleEmitter* slot = ParticleEmitter_Slot(system, emitter);
    return slot && slot->inUse ? slot : nullptr;
}

int32_t ParticleEmitter_Create(int32_t system)
{
    ParticleSystem* owner = ParticleSystem_Get(system);
    if (!owner)
        return -1;
    int32_t index = 0;
    // With 0, 1 and 2 in use, destroying 1 makes the next create return 1 and the one after it 3.
    // The other indices stay valid throughout.
    while (index < owner->emitterCount && owner->emitters[index].inUse)
        ++index;
    if (index == owner->emitterCount) {
        owner->emitters = MemoryManager_GrowArray(owner->emitters, uint64_t(index) + 1, __FILE__, __LINE__);
        owner->emitterCount = index + 1;
    }
    ParticleEmitter* emitter = &owner->emitters[index];
    // A reused slot still holds the region and stream of its former emitter, and grown memory is
    // not assumed to be zero.
    memset(emitter, 0, sizeof(ParticleEmitter));
    emitter->inUse = true;
    ++g_ParticleEmittersInUse;
    return index;
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter)
{
    // Looking up an emitter in use means that destroying the same one twice lowers the count once.
    if (ParticleEmitter* slot = ParticleEmitter_Get(system, emitter)) {
        slot->inUse = false;
        --g_ParticleEmittersInUse;
    }
}

void ParticleEmitter_DestroyAll(int32_t system)
{
    ParticleSystem* owner = ParticleSystem_Get(system);
    if (!owner)
        return;
    // The count is settled before the array goes, since the flags are read from it.
    for (int32_t i = 0; i < owner->emitterCount; ++i)
        g_ParticleEmittersInUse -= owner->emitters[i].inUse ? 1 : 0;
    MemoryManager_Free(owner->emitters);
    owner->emitters = nullptr;
    // A zero length makes every old index fail the lookup and lets the next create start again at
    // 0.
    owner->emitterCount = 0;
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter)
{
    return ParticleEmitter_Get(system, emitter) != nullptr;
}

void ParticleEmitter_Clear(int32_t system, int32_t emitter)
{
    if (ParticleEmitter* slot = ParticleEmitter_Get(system, emitter)) {
        *slot = ParticleEmitter{};
        // The assignment above also clears the flag. Without this the emitter would be lost while
        // still counted as in use.
        slot->inUse = true;
    }
}

void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xMin, float xMax, float yMin, float yMax,
                               int32_t shape, int32_t distribution)
{
    if (ParticleEmitter* slot = ParticleEmitter_Get(system, emitter)) {
        // The bounds need no order, because a burst interpolates from min to max. For a line,
        // swapping yMin and yMax alone selects the other diagonal.
        slot->xMin = xMin;
        slot->xMax = xMax;
        slot->yMin = yMin;
        slot->yMax = yMax;
        slot->shape = shape;
        slot->distribution = distribution;
    }
}

void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t count)
{
    if (!ParticleSystem_Exists(system)) {
        g_pDebugConsole->Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    // The slot is taken whether in use or not; a later create in it wipes whatever is stored here.
    ParticleEmitter* slot = ParticleEmitter_Slot(system, emitter);
    if (!slot) {
        g_pDebugConsole->Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    slot->streamType = type;
    slot->streamCount = count;
}

int32_t ParticleEmitter_GetCount()
{
    return g_ParticleEmittersInUse;
}
