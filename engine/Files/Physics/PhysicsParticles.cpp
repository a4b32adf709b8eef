#include "Files/Physics/PhysicsParticles.h"

// A world holds no particles yet: there is nothing to draw.
void PhysicsParticles_DrawDebug(CPhysicsWorld*) { }
