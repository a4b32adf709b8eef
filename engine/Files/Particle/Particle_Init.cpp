// A newborn particle: each value drawn from its type's range in a fixed
// order, so that a seeded game makes the same particles.
#include "Files/Base/Random.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Particle/Particle.h"
#include "Files/Particle/ParticleType.h"

namespace {

constexpr int32_t kParticleFrameOffsets = 10000;
constexpr int32_t kParticleSeeds = 100000;

float ParticleInit_Uniform(float min, float max)
{
    return Particle_RandomInRange(min, max, PARTICLE_DISTRIBUTION_LINEAR);
}

}  // namespace

void Particle_Init(float x, float y, int32_t typeIndex, Particle* particle)
{
    const ParticleType* type = ParticleType_Get(typeIndex);
    // Without a type the particle is left wholly untouched, so alive is not set either.
    if (!type)
        return;
    particle->x = x;
    particle->y = y;
    particle->xPrevious = x;
    particle->yPrevious = y;
    particle->alive = true;
    particle->type = typeIndex;
    particle->typeGeneration = ParticleType_Generation(typeIndex);
    // The draws run in the order speed, direction, angle, life, colour, size, frame, seed. An
    // empty range returns its min without drawing, so the type's ranges also decide how many
    // random numbers a particle uses up.
    particle->speed = ParticleInit_Uniform(type->speedMin, type->speedMax);
    particle->direction = ParticleInit_Uniform(type->directionMin, type->directionMax);
    particle->angle = ParticleInit_Uniform(type->orientationMin, type->orientationMax);
    particle->life = Real_ToInt32(ParticleInit_Uniform(float(type->lifeMin), float(type->lifeMax)));
    particle->age = 0;
    // Type, generation, life and age must be set by now: the colour is looked up through the
    // particle, and age 0 selects the birth colour.
    Particle_ComputeColour(particle);
    particle->alpha = type->alpha1;
    particle->size = ParticleInit_Uniform(type->sizeMin, type->sizeMax);
    particle->frameOffset = type->randomFrame ? int32_t(Random_Int(kParticleFrameOffsets)) : 0;
    // Particle_Oscillation multiplies this by a phase, so particles of the same age wiggle out of
    // step.
    particle->seed = int32_t(Random_Int(kParticleSeeds));
}
