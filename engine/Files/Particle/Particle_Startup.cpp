/*
 * Empties the particle tables in a fixed order, types, then systems, then layer names, and at
 * shutdown frees the built-in shapes last.
 */
#include "Files/Particle/Particle_Startup.h"

#include "Files/Particle/ParticleShapes.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleType.h"

void Particle_DestroyAll()
{
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    ParticleSystem_ForgetLayerNames();
}

void Particle_Shutdown()
{
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    ParticleSystem_ForgetLayerNames();
    ParticleShapes_Free();
}
