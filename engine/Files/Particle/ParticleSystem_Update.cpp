// One step of a particle system: ageing with the step and death spawns and
// the removal of the dead, then motion, then appearance, then the streams.
#include <cmath>

#include "Files/Base/Random.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Particle/ParticleEmitter.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleType.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr float kParticleDegreesToRadians = 3.14159265f / 180.0f;
constexpr float kParticleRadiansToDegrees = 180.0f / 3.14159265f;
constexpr int32_t kParticleDirectionPeriod = 24;
constexpr int32_t kParticleDirectionPhase = 3;
constexpr int32_t kParticleSpeedPeriod = 20;
constexpr int32_t kParticleSpeedPhase = 4;

// How many a spawn count makes this time: -n makes one with chance 1/n.
int32_t ParticleUpdate_SpawnCount(int32_t count)
{
    if (count >= 0)
        return count;
    return Real_ToInt32(Random_Real(1.0) * -double(count)) == 0 ? 1 : 0;
}

// Moves the live particles to the front in their order.
void ParticleUpdate_Compact(ParticleSystem* system)
{
    int32_t live = 0;
    for (int32_t i = 0; i < system->particleCount; ++i) {
        if (system->particles[i].alive)
            system->particles[live++] = system->particles[i];
    }
    system->particleCount = live;
}

// Compacts even when an error print raises a script exception, so that no
// dead particle stays to die, and spawn, again.
struct ParticleUpdate_CompactOnExit {
    int32_t index;
    ~ParticleUpdate_CompactOnExit()
    {
        if (ParticleSystem* system = ParticleSystem_Get(index))
            ParticleUpdate_Compact(system);
    }
};

void ParticleUpdate_Spawn(int32_t index, const Particle& particle, int32_t type, int32_t count)
{
    const int32_t n = ParticleUpdate_SpawnCount(count);
    if (n > 0)
        ParticleSystem_CreateParticles(index, particle.x, particle.y, type, n);
}

// Ages particles first to last-1, dying and spawning. Spawns may grow the
// array, so each particle is looked up afresh after one.
void ParticleUpdate_AgeAndSpawn(int32_t index, int32_t first, int32_t last)
{
    for (int32_t i = first; i < last; ++i) {
        Particle* particle = &ParticleSystem_Get(index)->particles[i];
        ++particle->age;
        const ParticleType* type = ParticleType_Get(particle->type);
        if (particle->age >= particle->life) {
            particle->alive = false;
            if (type)
                ParticleUpdate_Spawn(index, *particle, type->deathType, type->deathCount);
        }
        particle = &ParticleSystem_Get(index)->particles[i];
        if (!particle->alive || !type)
            continue;
        const int32_t n = ParticleUpdate_SpawnCount(type->stepCount);
        if (n <= 0)
            continue;
        if (type->stepType == particle->type)
            Error_Print("Error: a particle cannot spawn another of the same type");
        else
            ParticleSystem_CreateParticles(index, particle->x, particle->y, type->stepType, n);
    }
}

// The particles spawned in this pass are aged, die and spawn in it too; what
// they spawn waits for the next pass, so that types spawning each other in a
// ring (or a short-lived type dying into itself) cannot spawn without end.
void ParticleSystem_SpawnStepAndDeath(int32_t index)
{
    ParticleUpdate_CompactOnExit compact{index};
    const int32_t existing = ParticleSystem_Get(index)->particleCount;
    ParticleUpdate_AgeAndSpawn(index, 0, existing);
    ParticleUpdate_AgeAndSpawn(index, existing, ParticleSystem_Get(index)->particleCount);
}

void ParticleUpdate_Gravity(Particle* particle, const ParticleType& type)
{
    const float a = particle->direction * kParticleDegreesToRadians;
    const float b = type.gravityDirection * kParticleDegreesToRadians;
    const float vx = cosf(a) * particle->speed + cosf(b) * type.gravityAmount;
    const float vy = -sinf(a) * particle->speed - sinf(b) * type.gravityAmount;
    if (vx == 0.0f) {
        // Motion that cancels exactly keeps its direction.
        if (vy > 0.0f)
            particle->direction = 270.0f;
        else if (vy < 0.0f)
            particle->direction = 90.0f;
    } else {
        const float d = atan2f(vy, vx) * kParticleRadiansToDegrees;
        particle->direction = d > 0.0f ? 360.0f - d : -d;
    }
    particle->direction -= float(int64_t(Real_ToInt32(floorf(particle->direction / 360.0f))) * 360);
    particle->speed = sqrtf(vx * vx + vy * vy);
}

void ParticleSystem_UpdateMotion(ParticleSystem* system)
{
    for (int32_t i = 0; i < system->particleCount; ++i) {
        Particle* particle = &system->particles[i];
        const ParticleType* type = ParticleType_Get(particle->type);
        if (!type)
            continue;
        particle->xPrevious = particle->x;
        particle->yPrevious = particle->y;
        particle->speed += type->speedIncrement;
        if (particle->speed < 0.0f)
            particle->speed = 0.0f;
        particle->direction += type->directionIncrement;
        particle->angle += type->orientationIncrement;
        if (type->gravityAmount != 0.0f)
            ParticleUpdate_Gravity(particle, *type);
        const float fd = Particle_Oscillation(*particle, kParticleDirectionPeriod, kParticleDirectionPhase);
        const float fs = Particle_Oscillation(*particle, kParticleSpeedPeriod, kParticleSpeedPhase);
        const float e = (particle->direction + fd * type->directionWiggle) * kParticleDegreesToRadians;
        const float s = particle->speed + fs * type->speedWiggle;
        particle->x += cosf(e) * s;
        particle->y -= sinf(e) * s;
    }
}

void ParticleSystem_UpdateAppearance(ParticleSystem* system)
{
    for (int32_t i = 0; i < system->particleCount; ++i) {
        Particle* particle = &system->particles[i];
        const ParticleType* type = ParticleType_Get(particle->type);
        if (!type)
            continue;
        particle->size += type->sizeIncrement;
        if (particle->size < 0.0f)
            particle->size = 0.0f;
        Particle_ComputeColour(particle);
        const float t = particle->life <= 0 ? 1.0f : 2.0f * float(particle->age) / float(particle->life);
        if (t < 1.0f)
            particle->alpha = (1.0f - t) * type->alpha1 + t * type->alpha2;
        else
            particle->alpha = (2.0f - t) * type->alpha2 + (t - 1.0f) * type->alpha3;
    }
}

void ParticleSystem_UpdateStreams(int32_t index)
{
    const ParticleSystem* system = ParticleSystem_Get(index);
    for (int32_t i = 0; i < system->emitterCount; ++i) {
        const ParticleEmitter& emitter = system->emitters[i];
        if (emitter.inUse && emitter.streamCount != 0)
            ParticleEmitter_Burst(index, i, emitter.streamType, emitter.streamCount);
    }
}

}  // namespace

void ParticleSystem_Update(int32_t index)
{
    if (!ParticleSystem_Exists(index))
        return;
    ParticleSystem_SpawnStepAndDeath(index);
    ParticleSystem_UpdateMotion(ParticleSystem_Get(index));
    ParticleSystem_UpdateAppearance(ParticleSystem_Get(index));
    ParticleSystem_UpdateStreams(index);
}

void ParticleSystem_UpdateAll()
{
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        const ParticleSystem* system = ParticleSystem_Get(i);
        if (system && system->automaticUpdate)
            ParticleSystem_Update(i);
    }
}
