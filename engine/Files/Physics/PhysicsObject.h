// An instance's body in its room's world (the instance's physics pointer),
// with the per-body numbers of its fixtures; the body's user data is the instance.
#pragma once

#include <cstdint>

#include "Platform/Hash.h"

class b2Body;
class b2Fixture;
class CInstance;

constexpr int32_t PHYSICS_OBJECT_FIXTURE_BUCKETS = 16;

struct CPhysicsObject {
    b2Body* body = nullptr;
    // Pixels: where the instance sits relative to the body origin before rotation.
    float offsetX = 0.0f, offsetY = 0.0f;
    // Metres: the body position before the latest step.
    float previousX = 0.0f, previousY = 0.0f;
    // The collision-category slot given when the body was made, or -1.
    int32_t categorySlot = -1;
    // Fixture ids count up from 0 for the life of the body and are never reused.
    int32_t nextFixtureId = 0;
    CHash<b2Fixture> fixtures{PHYSICS_OBJECT_FIXTURE_BUCKETS};

    // The fixture's id; the map keeps it only when it is one of the body's.
    int32_t AddFixture(b2Fixture* fixture);
    // False for an unknown id; else the contact records forget the fixture
    // and the library destroys it.
    bool RemoveFixture(int32_t id);
    // 0 for an unknown id.
    float GetFixtureDensity(int32_t id) const;
    float GetFixtureFriction(int32_t id) const;
    float GetFixtureRestitution(int32_t id) const;
    // Nothing for an unknown id. A new density has the body's mass recomputed;
    // friction and restitution leave touching contacts their mixed values.
    void SetFixtureDensity(int32_t id, float value);
    void SetFixtureFriction(int32_t id, float value);
    void SetFixtureRestitution(int32_t id, float value);
};

// Frees a record whose body is gone, with what it owns.
void CPhysicsObject_Free(CPhysicsObject* object);
// The body's joints and the body go, in the current room's world when there
// is one; the fixture map is emptied either way. The caller frees the record.
void CPhysicsObject_Destroy(CPhysicsObject* object);
// The instance's remaining body, destroyed and its record freed.
void CPhysicsObject_ReleaseInstance(CInstance* instance);
// Has the script runtime release an instance's body when it leaves the roots.
void PhysicsObject_InstallServices();

// Setters of the body; all but the mass properties wake it. A value that is
// not finite, as given or once converted, is reported (Physics_Assert.h) and
// changes nothing, here and in the forces below, as does a force or an
// impulse that would move the body beyond what the library holds
// (Physics_CheckForce).
// Metres, keeping the angle.
void CPhysicsObject_SetPosition(CPhysicsObject* object, float x, float y);
// Degrees, clockwise, keeping the position.
void CPhysicsObject_SetRotation(CPhysicsObject* object, float degrees);
// Metres per second; a moving velocity turns a static body kinematic first.
void CPhysicsObject_SetLinearVelocity(CPhysicsObject* object, float x, float y);
// Degrees per second; a static body keeps still.
void CPhysicsObject_SetAngularVelocity(CPhysicsObject* object, float degrees);
void CPhysicsObject_SetMassProperties(CPhysicsObject* object, float mass, float centreX, float centreY, float inertia);

// Forces and impulses move dynamic bodies only, waking them; points in world
// metres, or in body metres with the vector in the body frame for the local forms.
void CPhysicsObject_ApplyForce(CPhysicsObject* object, float px, float py, float fx, float fy);
void CPhysicsObject_ApplyImpulse(CPhysicsObject* object, float px, float py, float jx, float jy);
void CPhysicsObject_ApplyLocalForce(CPhysicsObject* object, float px, float py, float fx, float fy);
void CPhysicsObject_ApplyLocalImpulse(CPhysicsObject* object, float px, float py, float jx, float jy);
void CPhysicsObject_ApplyTorque(CPhysicsObject* object, float torque);
void CPhysicsObject_ApplyAngularImpulse(CPhysicsObject* object, float impulse);

// Whether a's fixtures placed at (x, y) metres and angle radians overlap b's
// at b's place (first child of each shape); false when either has no body.
bool CPhysicsObject_TestOverlap(const CInstance* a, const CInstance* b, float x, float y, float angle);

// In the current draw colour, scaled by factor (1 / scale): the body's
// circles (around the body position) and polygons, then its joints.
void CPhysicsObject_DrawDebug(const CPhysicsObject* object, float factor);
// Revolute joints as a cross at anchor A, prismatic joints as a line from
// anchor A to the body, distance joints between the anchors, pulleys from
// the body's anchor to its ground anchor and between the ground anchors.
void CPhysicsObject_DrawJoints(const CPhysicsObject* object, float factor);
