// A system's emitters: regions that emit particles in bursts or a stream
// every step. Functions on an emitter ignore a bad system, an emitter index
// outside the system's array or an emitter not in use.
#pragma once

#include <cstdint>

struct ParticleEmitter;

// The emitter in use in that slot of the system, or null.
ParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter);

// The first free slot of the system, the array growing by one when full;
// -1 for a bad system.
int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
// The stream, region, distribution, shape and stream type become 0.
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xMin, float xMax, float yMin, float yMax,
                               int32_t shape, int32_t distribution);
// Reports a bad system or an emitter index outside the array on the debug
// console; an emitter not in use still takes the stream.
void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t count);
// count particles of the type from the region; -n: one with chance 1/n.
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t count);
// The emitters in use over all systems.
int32_t ParticleEmitter_GetCount();
