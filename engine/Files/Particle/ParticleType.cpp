// The particle type table: slots reused lowest first, never shrinking while
// the game runs.
#include "Files/Particle/ParticleType.h"

#include "Files/Particle/Particle.h"
#include "Files/Particle/ParticleSystem.h"
#include "Platform/MemoryManager.h"

// Owns the particle types in an array of pointers, where the index is the type's handle and null
// marks a free slot. A parallel array of generations lets a particle left over from a destroyed
// type be told apart from those of a later type in the same slot. Creating fills or adds a slot,
// destroying empties it and advances its generation, and lookups by particle check both.
bool g_EffectTypesMade = false;

namespace {

ParticleType** g_ParticleTypes = nullptr;
// Beside each slot: how many types the slot has lost.
uint16_t* g_ParticleTypeGenerations = nullptr;
// The length of both arrays, free slots included, not the number of living types.
int32_t g_ParticleTypeCount = 0;

constexpr int32_t kParticleTypeWhite = 0xFFFFFF;

}  // namespace

// Gives null both for an index outside the table and for a free slot, so callers need only one
// test.
ParticleType* ParticleType_Get(int32_t index)
{
    if (index < 0 || index >= g_ParticleTypeCount)
        return nullptr;
    return g_ParticleTypes[index];
}

bool ParticleType_Exists(int32_t index)
{
    return ParticleType_Get(index) != nullptr;
}

// With slots 0 and 2 taken and 1 free, the new type gets 1; with all three taken, both arrays grow
// together and it gets 3.
int32_t ParticleType_Create()
{
    int32_t index = 0;
    while (index < g_ParticleTypeCount && g_ParticleTypes[index])
        ++index;
    if (index == g_ParticleTypeCount) {
        g_ParticleTypes = MemoryManager_GrowArray(g_ParticleTypes, uint64_t(index) + 1, __FILE__, __LINE__);
        g_ParticleTypeGenerations = MemoryManager_GrowArray(g_ParticleTypeGenerations, uint64_t(index) + 1, __FILE__,
                                                            __LINE__);
        g_ParticleTypeCount = index + 1;
    }
    g_ParticleTypes[index] = static_cast<ParticleType*>(LX_ALLOC(sizeof(ParticleType), true));
    // Clearing carries a few fields over from the block, so what the allocation leaves there
    // reaches the new type.
    ParticleType_Clear(index);
    return index;
}

// Puts a type back to its defaults in place, so its index and generation stay valid for living
// particles. The additive flag and the last three colours survive, and must be read before the
// whole record is overwritten.
void ParticleType_Clear(int32_t index)
{
    ParticleType* type = ParticleType_Get(index);
    if (!type)
        return;
    const bool additive = type->additive;
    const int32_t kept[3] = {type->colours[3], type->colours[4], type->colours[5]};
    *type = ParticleType{};
    type->sprite = -1;
    type->animate = true;
    type->sizeMin = 1.0f;
    type->sizeMax = 1.0f;
    type->xScale = 1.0f;
    type->yScale = 1.0f;
    type->lifeMin = 100;
    type->lifeMax = 100;
    // Straight down in the motion step, so a positive gravity amount alone makes particles fall.
    type->gravityDirection = 270.0f;
    type->colourMode = PARTICLE_COLOUR_ONE;
    type->colours[0] = kParticleTypeWhite;
    type->colours[1] = kParticleTypeWhite;
    type->colours[2] = kParticleTypeWhite;
    type->colours[3] = kept[0];
    type->colours[4] = kept[1];
    type->colours[5] = kept[2];
    type->alpha1 = 1.0f;
    type->alpha2 = 1.0f;
    type->alpha3 = 1.0f;
    type->additive = additive;
}

// Particles of the type are normally left in their systems, where the changed generation makes
// Particle_Type answer null for them. Only when the 16-bit count passes 65535 and returns to 0 are
// they removed.
void ParticleType_Destroy(int32_t index)
{
    if (!ParticleType_Exists(index))
        return;
    MemoryManager_Free(g_ParticleTypes[index]);
    g_ParticleTypes[index] = nullptr;
    // Come round, a generation could name a particle of a type long gone.
    if (++g_ParticleTypeGenerations[index] == 0)
        ParticleSystem_RemoveParticlesOfType(index);
}

uint16_t ParticleType_Generation(int32_t index)
{
    return index >= 0 && index < g_ParticleTypeCount ? g_ParticleTypeGenerations[index] : 0;
}

const ParticleType* Particle_Type(const Particle& particle)
{
    const ParticleType* type = ParticleType_Get(particle.type);
    // A non-null type proves the index is in range for the generations. A particle holding
    // generation 0 gets null once its slot has reached 1, even if a new type lives there.
    return type && g_ParticleTypeGenerations[particle.type] == particle.typeGeneration ? type : nullptr;
}

// Every system goes with the types (the runner's start and end), so no
// particle outlives the generations.
void ParticleType_DestroyAll()
{
    for (int32_t i = 0; i < g_ParticleTypeCount; ++i)
        MemoryManager_Free(g_ParticleTypes[i]);
    MemoryManager_Free(g_ParticleTypes);
    MemoryManager_Free(g_ParticleTypeGenerations);
    g_ParticleTypes = nullptr;
    g_ParticleTypeGenerations = nullptr;
    // With null arrays and a zero length, lookups answer null and the next creation starts again
    // at slot 0.
    g_ParticleTypeCount = 0;
    g_EffectTypesMade = false;
}

// With slots 0 and 2 filled in a table of four, returns 2 with last index 2 and length 4; without
// types the last index is -1.
int32_t ParticleType_GetCounts(int32_t* lastIndex, int32_t* length)
{
    int32_t count = 0;
    int32_t last = -1;
    for (int32_t i = 0; i < g_ParticleTypeCount; ++i) {
        if (g_ParticleTypes[i]) {
            ++count;
            last = i;
        }
    }
    *lastIndex = last;
    *length = g_ParticleTypeCount;
    return count;
}
