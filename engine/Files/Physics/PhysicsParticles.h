// The world's particle system, as far as the world's own drawing needs it.
#pragma once

class CPhysicsWorld;

// Draws the world's particles through its debug renderer, after the shapes.
void PhysicsParticles_DrawDebug(CPhysicsWorld* world);
