#include "Files/Physics/PhysicsContactListener.h"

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
