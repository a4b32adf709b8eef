// How particle systems are drawn: one system in its draw order, the system of
// a layer element, and the automatically drawn systems at a depth of a room
// without layers, which the room's drawing interleaves with its instances.
#pragma once

#include <cstdint>

// The depth queries' answer for "none".
constexpr float PARTICLE_NO_DEPTH = -1e9f;

// Draws particles first, first + step, ... up to but not including end
// (step +1 or -1); a dead particle, a shape outside the table or a sprite
// without frames ends the drawing. The blend mode is normal afterwards.
void ParticleSystem_Draw(int32_t index, int32_t first, int32_t end, int32_t step);
// The whole system in its draw order, whatever its automatic draw flag.
void ParticleSystem_DrawIt(int32_t index);
// The whole system when it is drawn automatically.
void ParticleSystem_DrawIfAutomatic(int32_t index);
// Every automatically drawn system within 0.01 of the depth, in table order.
void ParticleSystem_DrawAtDepth(float depth);
// The greatest depth of an automatically drawn system.
float ParticleSystem_GetMaxDepth();
// The greatest depth of an automatically drawn system strictly below the depth.
float ParticleSystem_GetNextDepthBelow(float depth);
