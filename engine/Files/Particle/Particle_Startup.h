// The particle subsystem's part in the runner's start-up and shutdown.
#pragma once

// Empties the type and system tables (early initialisation).
void Particle_DestroyAll();
// Frees every system, type and built-in shape texture (shutdown, before the
// graphics device goes).
void Particle_Shutdown();
