/*
 * Pushes sensor contacts onto the world's contact stack as they begin and other contacts once
 * solved, and limits restitution before the solve.
 */
#include "Files/Physics/PhysicsContactListener.h"

#include <algorithm>

#include "Files/Physics/PhysicsWorld.h"

void CRunnerContactListener::BeginContact(b2Contact* contact)
{
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        PhysicsContactStack_Push(&world->contactStack, contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*)
{
    PhysicsContactStack_Push(&world->contactStack, contact);
}

// An updateSpeed of 0 or less counts as 1, which avoids dividing by zero.
void CRunnerContactListener::PreSolve(b2Contact* contact, const b2Manifold*)
{
    // Each step lasts at most 1 / update speed.
    Physics_HoldRestitution(contact, 1.0f / float(std::max(world->updateSpeed, 1)));
}
