// The first stage of a step: every particle ages, the dead spawn their death
// particles, the living their step particles, and the dead are removed.
#include "Files/Particle/ParticleSystem_Spawn.h"

#include <algorithm>
#include <climits>

#include "Files/Base/Random.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleType.h"
#include "Lumbrix/FrameState.h"
#include "Platform/ErrorPrint.h"

namespace {

void ParticleSpawn_ReportSameType(int32_t index)
{
    ParticleSystem* system = ParticleSystem_Get(index);
    const int64_t end = Run_GetFrameNumber() + 1;
    if (system->sameTypeReportEnd == end)
        return;
    system->sameTypeReportEnd = end;
    Error_Print("Error: a particle cannot spawn another of the same type");
}

// How many a spawn count makes this time: -n makes one with chance 1/n.
int32_t ParticleSpawn_Count(int32_t count)
{
    if (count >= 0)
        return count;
    return Real_ToInt32(Random_Real(1.0) * -double(count)) == 0 ? 1 : 0;
}

void ParticleSpawn_Make(int32_t index, const Particle& particle, int32_t type, int32_t count)
{
    const int32_t n = ParticleSpawn_Count(count);
    if (n > 0)
        ParticleSystem_CreateParticles(index, particle.x, particle.y, type, n);
}

// One ageing pass. Its destructor removes the dead, also when an error print
// raises a script exception, so that no dead particle stays to die, and
// spawn, again.
struct ParticleSpawn_Pass {
    int32_t index;
    int32_t firstDead = INT_MAX;

    ~ParticleSpawn_Pass()
    {
        ParticleSystem* system = ParticleSystem_Get(index);
        if (!system || firstDead >= system->particleCount)
            return;
        int32_t live = firstDead;
        for (int32_t i = firstDead + 1; i < system->particleCount; ++i) {
            if (system->particles[i].alive)
                system->particles[live++] = system->particles[i];
        }
        system->particleCount = live;
    }
};

// Ages particles first to last-1, dying and spawning. Spawns may move the
// array, so each particle is looked up afresh after one.
void ParticleSpawn_AgeAndSpawn(ParticleSpawn_Pass* pass, int32_t first, int32_t last)
{
    const int32_t index = pass->index;
    const ParticleSystem* system = ParticleSystem_Get(index);
    for (int32_t i = first; i < last; ++i) {
        Particle* particle = &system->particles[i];
        ++particle->age;
        const ParticleType* type = Particle_Type(*particle);
        if (particle->age >= particle->life) {
            particle->alive = false;
            pass->firstDead = std::min(pass->firstDead, i);
            if (type)
                ParticleSpawn_Make(index, *particle, type->deathType, type->deathCount);
        }
        particle = &system->particles[i];
        if (!particle->alive || !type)
            continue;
        const int32_t n = ParticleSpawn_Count(type->stepCount);
        if (n <= 0)
            continue;
        if (type->stepType == particle->type)
            ParticleSpawn_ReportSameType(index);
        else
            ParticleSystem_CreateParticles(index, particle->x, particle->y, type->stepType, n);
    }
}

}  // namespace

// The particles spawned in this pass are aged, die and spawn in it too; what
// they spawn is only aged, and dies and spawns in the next pass, so that
// types spawning each other in a ring (or a short-lived type dying into
// itself) cannot spawn without end.
void ParticleSystem_SpawnStepAndDeath(int32_t index)
{
    ParticleSpawn_Pass pass{index};
    const int32_t existing = ParticleSystem_Get(index)->particleCount;
    ParticleSpawn_AgeAndSpawn(&pass, 0, existing);
    const int32_t spawned = ParticleSystem_Get(index)->particleCount;
    ParticleSpawn_AgeAndSpawn(&pass, existing, spawned);
    ParticleSystem* system = ParticleSystem_Get(index);
    for (int32_t i = spawned; i < system->particleCount; ++i)
        ++system->particles[i].age;
}
