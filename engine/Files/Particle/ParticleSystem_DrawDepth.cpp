// The particle systems of a room without layers, drawn between its
// instances by depth: the room's drawing asks for the greatest depth, then
// for each next one below, and draws the systems at each.
#include <cmath>

#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleSystem_Draw.h"

namespace {

constexpr float kParticleDepthTolerance = 0.01f;

// The greatest depth of an automatically drawn system for which below holds.
template <typename Below>
float ParticleDepth_Greatest(Below below)
{
    bool found = false;
    float greatest = PARTICLE_NO_DEPTH;
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        const ParticleSystem* system = ParticleSystem_Get(i);
        if (!system || !system->automaticDraw || !below(system->depth))
            continue;
        if (!found || system->depth > greatest)
            greatest = system->depth;
        found = true;
    }
    return greatest;
}

}  // namespace

void ParticleSystem_DrawAtDepth(float depth)
{
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        const ParticleSystem* system = ParticleSystem_Get(i);
        if (system && system->automaticDraw && std::fabs(system->depth - depth) < kParticleDepthTolerance)
            ParticleSystem_DrawIt(i);
    }
}

float ParticleSystem_GetMaxDepth()
{
    return ParticleDepth_Greatest([](float) { return true; });
}

float ParticleSystem_GetNextDepthBelow(float depth)
{
    return ParticleDepth_Greatest([depth](float other) { return other < depth; });
}
