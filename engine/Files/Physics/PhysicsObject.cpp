// The per-instance record: its fixtures by id, and its end.
#include "Files/Physics/PhysicsObject.h"

#include "Files/Code/RuntimeServices.h"
#include "Files/Object/Instance.h"
#include "Files/Physics/Box2D/Physics_Library.h"
#include "Files/Physics/PhysicsJoint_Registry.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room.h"

namespace {

// Null when no room is current or the room has no physics world; callers then skip the contact
// records.
CPhysicsWorld* PhysicsObject_CurrentWorld()
{
    return Room_Current ? Room_Current->physicsWorld : nullptr;
}

// The fixture pointer is only compared, not read, so a fixture of another body is simply not
// found.
bool PhysicsObject_OwnsFixture(const b2Body* body, const b2Fixture* fixture)
{
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        if (f == fixture)
            return true;
    }
    return false;
}

// Objects that are not instances are passed over.
void PhysicsObject_ReleaseOnRemoveRoot(VXObjectBase* object)
{
    if (CInstance* instance = Instance_FromObject(object))
        CPhysicsObject_ReleaseInstance(instance);
}

}  // namespace

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture)
{
    // The number is used up even when the fixture is not kept: a fixture of another body still
    // gets an id, and later lookups with it find nothing. A null fixture is entered under its id
    // and behaves the same in lookups.
    const int32_t id = nextFixtureId++;
    if (!fixture || PhysicsObject_OwnsFixture(body, fixture))
        fixtures.Insert(id, fixture);
    return id;
}

bool CPhysicsObject::RemoveFixture(int32_t id)
{
    b2Fixture* fixture = fixtures.Find(id);
    if (!fixture || !Physics_CheckDestroyFixture(body, fixture))
        return false;
    // The contact records must drop the pointer before DestroyFixture frees the fixture, or they
    // would be left pointing at freed memory.
    if (CPhysicsWorld* world = PhysicsObject_CurrentWorld())
        PhysicsContactStack_ForgetFixture(&world->contactStack, fixture);
    body->DestroyFixture(fixture);
    // Destroying a fixture makes the library recompute the body's mass, so this follows here as it
    // does after a new density.
    Physics_HoldMotors(body);
    fixtures.Remove(id, false);
    return true;
}

float CPhysicsObject::GetFixtureDensity(int32_t id) const
{
    const b2Fixture* fixture = fixtures.Find(id);
    return fixture ? fixture->GetDensity() : 0.0f;
}

float CPhysicsObject::GetFixtureFriction(int32_t id) const
{
    const b2Fixture* fixture = fixtures.Find(id);
    return fixture ? fixture->GetFriction() : 0.0f;
}

float CPhysicsObject::GetFixtureRestitution(int32_t id) const
{
    const b2Fixture* fixture = fixtures.Find(id);
    return fixture ? fixture->GetRestitution() : 0.0f;
}

void CPhysicsObject::SetFixtureDensity(int32_t id, float value)
{
    // A refused density leaves the mass as it is, the game's own included.
    b2Fixture* fixture = fixtures.Find(id);
    if (!fixture || !Physics_SetFixtureDensity(fixture, value))
        return;
    // The library does not update the mass when a density changes. The reset works it out from the
    // fixtures and replaces any mass set through CPhysicsObject_SetMassProperties.
    body->ResetMassData();
    Physics_HoldMotors(body);
}

void CPhysicsObject::SetFixtureFriction(int32_t id, float value)
{
    if (b2Fixture* fixture = fixtures.Find(id))
        fixture->SetFriction(value);
}

void CPhysicsObject::SetFixtureRestitution(int32_t id, float value)
{
    if (b2Fixture* fixture = fixtures.Find(id))
        fixture->SetRestitution(value);
}

void CPhysicsObject_Free(CPhysicsObject* object)
{
    delete object;
}

void CPhysicsObject_Destroy(CPhysicsObject* object)
{
    // The body goes from the world that holds it even without a current
    // world, so that no body keeps a freed instance as its user data.
    CPhysicsWorld_DestroyBody(PhysicsObject_CurrentWorld(), object);
    // CPhysicsWorld_DestroyBody returns before its own clearing when there is no body; this covers
    // that case.
    object->fixtures.Clear(false);
}

void CPhysicsObject_ReleaseInstance(CInstance* instance)
{
    CPhysicsObject* object = instance->physicsObject;
    if (!object)
        return;
    CPhysicsObject_Destroy(object);
    CPhysicsObject_Free(object);
    // Cleared so that a second release of the same instance finds no record and returns.
    instance->physicsObject = nullptr;
}

void PhysicsObject_InstallServices()
{
    g_RuntimeServices.releaseInstanceBody = PhysicsObject_ReleaseOnRemoveRoot;
}

void CPhysicsWorld_DestroyBody(CPhysicsWorld* world, CPhysicsObject* object)
{
    b2Body* body = object->body;
    if (!body)
        return;
    if (world) {
        // This must run while the body still has its fixtures, since destroying the body frees
        // them.
        for (const b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
            PhysicsContactStack_ForgetFixture(&world->contactStack, fixture);
    }
    PhysicsJoint_DeleteBodyJoints(body);
    // In the world that holds it: a carried instance's body may belong to another room's world.
    body->GetWorld()->DestroyBody(body);
    // A later call then sees no body and returns at once.
    object->body = nullptr;
    object->fixtures.Clear(false);
}
