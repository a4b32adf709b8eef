#include "Files/Physics/PhysicsObject.h"

#include "Files/Physics/PhysicsJoint_Registry.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Physics/Physics_Library.h"

void CPhysicsObject_Free(CPhysicsObject* object)
{
    delete object;
}

void CPhysicsObject_SetPosition(CPhysicsObject* object, float x, float y)
{
    b2Body* body = object->body;
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    body->SetAwake(true);
}

void CPhysicsWorld_DestroyBody(CPhysicsWorld* world, CPhysicsObject* object)
{
    b2Body* body = object->body;
    if (!body)
        return;
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
        PhysicsContactStack_ForgetFixture(&world->contactStack, fixture);
    PhysicsJoint_DeleteBodyJoints(world, body);
    // In the world that holds it: a carried instance's body may belong to another room's world.
    body->GetWorld()->DestroyBody(body);
    object->body = nullptr;
}
