// The layer element of a particle system in games with layers. Particle
// systems do not live on layers yet: every system is made without one.
#include "Files/Particle/ParticleSystem.h"

bool ParticleSystem_NewElement(int32_t, CLayerParticleElement** element)
{
    *element = nullptr;
    return true;
}

void ParticleSystem_AttachElement(int32_t, CLayerParticleElement*, int32_t, bool) { }

void ParticleSystem_MoveElement(int32_t) { }

void ParticleSystem_DeleteElement(int32_t) { }
