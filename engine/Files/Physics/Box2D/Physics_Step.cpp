#include "Files/Physics/Box2D/Physics_Library.h"

PhysicsStepObserver g_PhysicsStepObserver = nullptr;

void Physics_Step(b2World* world, float timeStep, int32_t iterations)
{
    if (g_PhysicsStepObserver)
        g_PhysicsStepObserver(world, timeStep);
    world->Step(timeStep, iterations, iterations);
}
