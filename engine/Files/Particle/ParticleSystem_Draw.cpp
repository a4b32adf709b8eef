// Particle systems are not drawn yet: nothing draws and no depth is taken.
#include "Files/Particle/ParticleSystem_Draw.h"

void ParticleSystem_DrawOne(int32_t) { }

void ParticleSystem_DrawAtDepth(float) { }

float ParticleSystem_GetMaxDepth()
{
    return PARTICLE_NO_DEPTH;
}

float ParticleSystem_GetNextDepthBelow(float)
{
    return PARTICLE_NO_DEPTH;
}
