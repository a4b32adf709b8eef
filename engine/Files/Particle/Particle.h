// One particle, and the draws that make it: every random value a particle
// takes comes from the runtime's generator, so a seeded game repeats them.
#pragma once

#include <cstdint>

struct ParticleType;

// Distributions of Particle_RandomInRange.
enum ParticleDistribution : int32_t {
    PARTICLE_DISTRIBUTION_LINEAR = 0,
    PARTICLE_DISTRIBUTION_GAUSSIAN = 1,
    PARTICLE_DISTRIBUTION_INVERSE_GAUSSIAN = 2,
};

struct Particle {
    bool alive;
    // The generation of the type's slot the particle was made with: a type
    // made later in the slot of a destroyed one is not the particle's.
    uint16_t typeGeneration;
    int32_t type;
    int32_t age;  // steps lived, 0 at birth
    int32_t life;  // steps to live
    float x;  // in the room, before the system's offset
    float y;
    float xPrevious;
    float yPrevious;
    float speed;
    float direction;  // degrees, counter-clockwise on screen
    float angle;  // the drawn orientation in degrees
    int32_t colour;
    float alpha;
    float size;
    int32_t frameOffset;
    int32_t seed;  // the phase of the particle's oscillations
};
// The generation takes the bytes after the flag that the type's alignment leaves.
static_assert(sizeof(Particle) == 64);

// The particle's type; null once the type it was made with is destroyed.
const ParticleType* Particle_Type(const Particle& particle);
// A value between min and max; min, drawing nothing, when max is not above it.
float Particle_RandomInRange(float min, float max, int32_t distribution);
// The particle's colour from its type at its age: chosen at birth (age 0),
// then only the two- and three-colour modes change it.
void Particle_ComputeColour(Particle* particle);
// The same with the particle's type at hand.
void Particle_ComputeColourOfType(Particle* particle, const ParticleType& type);
// A newborn particle of the type at (x, y); nothing for a missing type.
void Particle_Init(float x, float y, int32_t type, Particle* particle);
// The triangle wave between -1 and 1 of a particle's oscillation of period
// P and phase k: the seed sets where on the wave the particle starts. Inline,
// so that constant periods divide by multiplication.
inline float Particle_Oscillation(const Particle& particle, int32_t period, int32_t phase)
{
    const int64_t position = (int64_t(particle.age) + int64_t(phase) * particle.seed) % period;
    float w = float(position) / float(period / 4);
    if (w > 2.0f)
        w = 4.0f - w;
    return w - 1.0f;
}
