// A particle's colour from its type's colour mode: picked at birth, then
// blended along the life for the two- and three-colour modes.
#include <algorithm>

#include "Files/Base/Random.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Particle/Particle.h"
#include "Files/Particle/ParticleType.h"

namespace {

// A uniform draw between two colour words read as unsigned, truncated.
int32_t ParticleColour_Channel(const ParticleType& type, int32_t word)
{
    // A pair starts at the given word, so that word can be 4 at most. Read as unsigned, a negative
    // word becomes a huge one: -1 counts as about 4.29 billion, not as a value below zero.
    const float min = float(uint32_t(type.colours[word]));
    const float max = float(uint32_t(type.colours[word + 1]));
    return Real_ToInt32(Particle_RandomInRange(min, max, PARTICLE_DISTRIBUTION_LINEAR));
}

int32_t ParticleColour_AtBirth(const ParticleType& type, int32_t current)
{
    switch (type.colourMode) {
    case PARTICLE_COLOUR_ONE:
    case PARTICLE_COLOUR_TWO:
    case PARTICLE_COLOUR_THREE:
        return type.colours[0];
    case PARTICLE_COLOUR_RGB: {
        // Separate statements fix the order of the draws. As arguments of one call they could be
        // evaluated in any order, and a seeded game could give other colours.
        const int32_t red = ParticleColour_Channel(type, 0);
        const int32_t green = ParticleColour_Channel(type, 2);
        const int32_t blue = ParticleColour_Channel(type, 4);
        return int32_t(Colour_MakeRGB(red, green, blue));
    }
    case PARTICLE_COLOUR_HSV: {
        float hue = float(ParticleColour_Channel(type, 0));
        float saturation = float(ParticleColour_Channel(type, 2));
        float value = float(ParticleColour_Channel(type, 4));
        // Clamped in place before the conversion, since the words are stored unchecked.
        Colour_ClampHSV(&hue, &saturation, &value);
        return int32_t(Colour_HSVToRGB(hue, saturation, value));
    }
    case PARTICLE_COLOUR_MIX:
        return int32_t(Colour_Merge(uint32_t(type.colours[0]), uint32_t(type.colours[1]), float(Random_Real(1.0))));
    default:
        return current;
    }
}

// Needs a life of at least 1, which Particle_ComputeColourOfType checks, because the age is
// divided by it.
int32_t ParticleColour_WithAge(const ParticleType& type, const Particle& particle)
{
    const float age = float(particle.age);
    const float life = float(particle.life);
    const auto word = [&type](int32_t i) { return uint32_t(type.colours[i]); };
    if (type.colourMode == PARTICLE_COLOUR_TWO)
        return int32_t(Colour_Merge(word(0), word(1), std::min(1.0f, age / life)));
    // The other modes keep the colour picked at birth; drawing again here would make it flicker.
    if (type.colourMode != PARTICLE_COLOUR_THREE)
        return particle.colour;
    // Runs from 0 to 2 over the life, one unit for each half. Age 45 of 60 gives 1.5, so words 2
    // and 3 are blended by 0.5; past the end it stays at 2, which is the third colour.
    const float t = std::min(2.0f, (2.0f * age) / life);
    if (t < 1.0f)
        return int32_t(Colour_Merge(word(0), word(1), t));
    return int32_t(Colour_Merge(word(1), word(2), t - 1.0f));
}

}  // namespace

void Particle_ComputeColour(Particle* particle)
{
    if (const ParticleType* type = Particle_Type(*particle))
        Particle_ComputeColourOfType(particle, *type);
}

void Particle_ComputeColourOfType(Particle* particle, const ParticleType& type)
{
    // Age 0 marks a newborn.
    if (particle->age >= 1 && particle->life >= 1)
        particle->colour = ParticleColour_WithAge(type, *particle);
    else
        particle->colour = ParticleColour_AtBirth(type, particle->colour);
}
