// The one draw behind every random particle value: uniform, or a bell
// (gaussian) or its inverse folded out to the ends, cut at three deviations.
#include <cmath>

#include "Files/Base/Random.h"
#include "Files/Particle/Particle.h"

namespace {

constexpr float kParticleRandomSixth = 0.16666667f;

// A bell-shaped value in [-3, 3).
float ParticleRandom_Bell()
{
    for (;;) {
        const float x = float((Random_Real(1.0) - 0.5) * 6.0);
        const float p = expf(-(x * x) * 0.5f);
        if (double(p) > Random_Real(1.0))
            return x;
    }
}

}  // namespace

float Particle_RandomInRange(float min, float max, int32_t distribution)
{
    const float range = max - min;
    if (range <= 0.0f)
        return min;
    if (distribution == PARTICLE_DISTRIBUTION_GAUSSIAN)
        return (ParticleRandom_Bell() + 3.0f) * kParticleRandomSixth * range + min;
    if (distribution == PARTICLE_DISTRIBUTION_INVERSE_GAUSSIAN) {
        float x = ParticleRandom_Bell();
        if (x < 0.0f)
            x += 6.0f;
        return x * kParticleRandomSixth * range + min;
    }
    return float(Random_Real(1.0) * double(range) + double(min));
}
