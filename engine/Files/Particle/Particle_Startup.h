// The particle subsystem's steps in the runner's start-up.
#pragma once

void Particle_EarlyInit();
// Makes the textures of the built-in particle shapes.
void Particle_CreateTextures();
