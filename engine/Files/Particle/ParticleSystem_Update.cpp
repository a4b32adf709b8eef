// One step of a particle system: ageing with the step and death spawns and
// the removal of the dead, then motion and appearance, then the streams.
#include <cmath>

#include "Files/Code/Value/RValueConvert.h"
#include "Files/Debug/Profiler.h"
#include "Files/Particle/ParticleEmitter.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleSystem_Spawn.h"
#include "Files/Particle/ParticleType.h"

namespace {

// Advances particle systems one step at a time, either a single system or every system that
// updates automatically. Ageing comes first and compacts the particle array, so the motion pass
// works on what is left plus the particles just spawned. The streams come last, so motion and
// appearance are not run on a burst's particles until the next step. The motion pass shares one
// small type cache across the array.
constexpr float kParticlePi = 3.14159265f;
constexpr int32_t kParticleDirectionPeriod = 24;
constexpr int32_t kParticleDirectionPhase = 3;
constexpr int32_t kParticleSpeedPeriod = 20;
constexpr int32_t kParticleSpeedPhase = 4;

float ParticleUpdate_Radians(float degrees)
{
    return degrees * kParticlePi / 180.0f;
}

// The type of the particles met last, with its gravity split into axes:
// neighbouring particles mostly share a type.
struct ParticleUpdate_Type {
    // No type lives at -1, so a particle that happens to match these starting values correctly
    // gets the null type.
    int32_t index = -1;
    uint16_t generation = 0;
    const ParticleType* type = nullptr;
    float gravityX = 0.0f;
    float gravityY = 0.0f;
};

// The generation is compared as well as the index, since a slot may have been given to another
// type. A null result is cached too; the gravity axes then keep old values, which is harmless
// because the caller skips such particles.
const ParticleType* ParticleUpdate_Lookup(ParticleUpdate_Type* cache, const Particle& particle)
{
    if (particle.type == cache->index && particle.typeGeneration == cache->generation)
        return cache->type;
    cache->index = particle.type;
    cache->generation = particle.typeGeneration;
    cache->type = Particle_Type(particle);
    if (cache->type) {
        const float b = ParticleUpdate_Radians(cache->type->gravityDirection);
        cache->gravityX = cosf(b) * cache->type->gravityAmount;
        cache->gravityY = sinf(b) * cache->type->gravityAmount;
    }
    return cache->type;
}

// Adds gravity to the velocity and writes the sum back as direction and speed, so its pull builds
// up from step to step. Angles run counter-clockwise while y grows downwards, hence the minus
// signs. Speed 3 at 0 degrees with gravity 4 at 270 gives vx 3 and vy 4, so speed 5 at about 307
// degrees.
void ParticleUpdate_Gravity(Particle* particle, const ParticleUpdate_Type& cache)
{
    const float a = ParticleUpdate_Radians(particle->direction);
    const float vx = cosf(a) * particle->speed + cache.gravityX;
    const float vy = -sinf(a) * particle->speed - cache.gravityY;
    if (vx == 0.0f) {
        // Motion that cancels exactly keeps its direction.
        if (vy > 0.0f)
            particle->direction = 270.0f;
        else if (vy < 0.0f)
            particle->direction = 90.0f;
    } else {
        const float d = atan2f(vy, vx) * 180.0f / kParticlePi;
        // atan2f gives -180 to 180 with y downwards; this flips it into one counter-clockwise
        // turn: 90 becomes 270, -90 becomes 90.
        particle->direction = d > 0.0f ? 360.0f - d : -d;
    }
    // The direction is mostly within one turn already.
    const float turns = floorf(particle->direction / 360.0f);
    // A direction kept above may lie outside one turn: 810 has turns 2 and becomes 90, -90 has
    // turns -1 and becomes 270.
    if (turns != 0.0f)
        particle->direction -= float(int64_t(Real_ToInt32(turns)) * 360);
    particle->speed = sqrtf(vx * vx + vy * vy);
}

void ParticleUpdate_Move(Particle* particle, const ParticleType& type, const ParticleUpdate_Type& cache)
{
    particle->xPrevious = particle->x;
    particle->yPrevious = particle->y;
    particle->speed += type.speedIncrement;
    // Slowing down stops a particle instead of sending it backwards. Gravity is added after this,
    // so it can still set a stopped particle moving.
    if (particle->speed < 0.0f)
        particle->speed = 0.0f;
    particle->direction += type.directionIncrement;
    particle->angle += type.orientationIncrement;
    if (type.gravityAmount != 0.0f)
        ParticleUpdate_Gravity(particle, cache);
    // The wiggle goes only into the local angle and speed used for this move, so it never
    // accumulates in the particle's own direction and speed.
    const float fd = Particle_Oscillation(*particle, kParticleDirectionPeriod, kParticleDirectionPhase);
    const float fs = Particle_Oscillation(*particle, kParticleSpeedPeriod, kParticleSpeedPhase);
    const float e = ParticleUpdate_Radians(particle->direction + fd * type.directionWiggle);
    const float s = particle->speed + fs * type.speedWiggle;
    particle->x += cosf(e) * s;
    particle->y -= sinf(e) * s;
}

void ParticleUpdate_Appear(Particle* particle, const ParticleType& type)
{
    particle->size += type.sizeIncrement;
    if (particle->size < 0.0f)
        particle->size = 0.0f;
    Particle_ComputeColourOfType(particle, type);
    // t runs from 0 to 2 over a life, with alpha2 at the middle. With life 100, age 25 gives 0.5,
    // halfway from alpha1 to alpha2, and age 75 gives 1.5, halfway from alpha2 to alpha3. A life
    // of zero or less takes alpha2 and avoids the division.
    const float t = particle->life <= 0 ? 1.0f : 2.0f * float(particle->age) / float(particle->life);
    if (t < 1.0f)
        particle->alpha = (1.0f - t) * type.alpha1 + t * type.alpha2;
    else
        particle->alpha = (2.0f - t) * type.alpha2 + (t - 1.0f) * type.alpha3;
}

// Motion and appearance in one pass: neither reads another particle nor
// draws a random number, so each particle may take both at once.
void ParticleSystem_UpdateMotionAndAppearance(ParticleSystem* system)
{
    // Made afresh for each pass, so a type edited or destroyed between steps is never served from
    // it.
    ParticleUpdate_Type cache;
    for (int32_t i = 0; i < system->particleCount; ++i) {
        Particle* particle = &system->particles[i];
        const ParticleType* type = ParticleUpdate_Lookup(&cache, *particle);
        // A particle whose type is gone stays where it is with its last look; the ageing stage
        // still ends its life.
        if (!type)
            continue;
        ParticleUpdate_Move(particle, *type, cache);
        ParticleUpdate_Appear(particle, *type);
    }
}

void ParticleSystem_UpdateStreams(int32_t index)
{
    const ParticleSystem* system = ParticleSystem_Get(index);
    for (int32_t i = 0; i < system->emitterCount; ++i) {
        const ParticleEmitter& emitter = system->emitters[i];
        // Tested against zero rather than for being positive, so negative counts reach the burst
        // as well.
        if (emitter.inUse && emitter.streamCount != 0)
            ParticleEmitter_Burst(index, i, emitter.streamType, emitter.streamCount);
    }
}

}  // namespace

void ParticleSystem_Update(int32_t index)
{
    // The stages below use the looked-up system without a null test, so this check must come
    // before them.
    if (!ParticleSystem_Exists(index))
        return;
    ParticleSystem_SpawnStepAndDeath(index);
    ParticleSystem_UpdateMotionAndAppearance(ParticleSystem_Get(index));
    ParticleSystem_UpdateStreams(index);
}

// A system with automaticUpdate off is passed over here and advances only through a direct
// ParticleSystem_Update.
void ParticleSystem_UpdateAll()
{
    ProfilerScope section(PROFILE_PARTICLE_SYSTEM_UPDATE_ALL);
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        const ParticleSystem* system = ParticleSystem_Get(i);
        if (system && system->automaticUpdate)
            ParticleSystem_Update(i);
    }
}
