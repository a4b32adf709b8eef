// How the draw stage draws particle systems: one system of a layer element,
// or the automatically drawn systems at a depth of a room without layers.
#pragma once

#include <cstdint>

// The depth queries' answer for "none".
constexpr float PARTICLE_NO_DEPTH = -1e9f;

void ParticleSystem_DrawOne(int32_t id);
void ParticleSystem_DrawAtDepth(float depth);
float ParticleSystem_GetMaxDepth();
float ParticleSystem_GetNextDepthBelow(float depth);
