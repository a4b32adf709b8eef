// Bursts: particles at random points of an emitter's region. Ellipses and
// diamonds draw again until a point falls inside; a line puts every point
// on its diagonal.
#include <cmath>

#include "Files/Base/Random.h"
#include "Files/Particle/ParticleEmitter.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleType.h"

namespace {

struct ParticleBurst_Point {
    float u;
    float v;
};

bool ParticleBurst_Outside(int32_t shape, const ParticleBurst_Point& p)
{
    const float du = p.u - 0.5f;
    const float dv = p.v - 0.5f;
    if (shape == PARTICLE_REGION_ELLIPSE)
        return dv * dv + du * du > 0.25f;
    if (shape == PARTICLE_REGION_DIAMOND)
        return std::fabs(du) + std::fabs(dv) > 0.5f;
    return false;
}

ParticleBurst_Point ParticleBurst_Draw(const ParticleEmitter& emitter)
{
    for (;;) {
        ParticleBurst_Point p;
        p.u = Particle_RandomInRange(0.0f, 1.0f, emitter.distribution);
        p.v = Particle_RandomInRange(0.0f, 1.0f, emitter.distribution);
        // The inverse bell leaves the middle empty; one axis drawn evenly fills it.
        if (emitter.distribution == PARTICLE_DISTRIBUTION_INVERSE_GAUSSIAN && emitter.shape != PARTICLE_REGION_LINE) {
            if (Random_Real(1.0) < 0.5)
                p.u = float(Random_Real(1.0));
            else
                p.v = float(Random_Real(1.0));
        }
        if (!ParticleBurst_Outside(emitter.shape, p))
            return p;
    }
}

}  // namespace

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t count)
{
    ParticleSystem* owner = ParticleSystem_Get(system);
    const ParticleEmitter* region = ParticleEmitter_Get(system, emitter);
    if (!owner || !region)
        return;
    if (count < 0) {
        // Random_Int takes a negative range's magnitude, the least int's too.
        if (Random_Int(count) != 0)
            return;
        count = 1;
    }
    count = ParticleSystem_Room(owner, count);
    // A missing type makes nothing, but its points are drawn all the same so
    // that the random values after it do not depend on the type; it is
    // reported once, not for every particle of a stream each step.
    if (count > 0 && !ParticleType_Exists(type)) {
        for (int32_t i = 0; i < count; ++i)
            ParticleBurst_Draw(*region);
        ParticleSystem_CreateParticles(system, region->xMin, region->yMin, type, 1);
        return;
    }
    if (owner->particleCount + count >= owner->particleCapacity)
        ParticleSystem_Reserve(owner, owner->particleCount + count);
    for (int32_t i = 0; i < count; ++i) {
        const ParticleBurst_Point p = ParticleBurst_Draw(*region);
        const float x = region->xMin + (region->xMax - region->xMin) * p.u;
        const float across = region->shape == PARTICLE_REGION_LINE ? p.u : p.v;
        const float y = region->yMin + (region->yMax - region->yMin) * across;
        ParticleSystem_CreateParticles(system, x, y, type, 1);
    }
}
