// The ageing stage of a particle system's step.
#pragma once

#include <cstdint>

// Ages every particle of an existing system, makes the death and step
// spawns and removes the dead, keeping the living in their order.
void ParticleSystem_SpawnStepAndDeath(int32_t index);
