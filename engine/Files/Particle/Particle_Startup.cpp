#include "Files/Particle/Particle_Startup.h"

void Particle_EarlyInit() { }

void Particle_CreateTextures() { }
