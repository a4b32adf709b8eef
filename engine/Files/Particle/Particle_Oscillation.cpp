// The triangle waves that wiggle a particle's motion, size and angle: each
// particle's seed sets where on the wave it starts.
#include "Files/Particle/Particle.h"

float Particle_Oscillation(const Particle& particle, int32_t period, int32_t phase)
{
    const int64_t position = (int64_t(particle.age) + int64_t(phase) * particle.seed) % period;
    float w = float(position) / float(period / 4);
    if (w > 2.0f)
        w = 4.0f - w;
    return w - 1.0f;
}
