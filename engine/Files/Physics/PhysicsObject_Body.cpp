// The body setters, forces and impulses behind the builtins and the phy_* variables.
#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/Box2D/Physics_Library.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"

namespace {

float BodySetter_Radians(float degrees)
{
    return degrees * PHYSICS_PI / 180.0f;
}

// A NaN or an infinity that reaches one body spreads through the solver to
// every body that touches it: such values are reported and go no further.
bool BodySetter_Finite(const char* what, b2Vec2 a, b2Vec2 b = b2Vec2(0.0f, 0.0f))
{
    // Physics_Refuse runs only when the check fails, and its result becomes the answer. The second
    // vector defaults to zero, which is finite, so callers with one value leave it out.
    return Physics_Check(a.IsValid() && b.IsValid(), L"b2IsValid(value)") || Physics_Refuse(what);
}

// So does a position, an angle or a velocity beyond the layer's limit, in
// the products the solver makes of it.
bool BodySetter_Within(const char* what, b2Vec2 value)
{
    // Single numbers such as an angle are passed as x with a y of 0, which lies within the limit.
    return Physics_Check(Physics_WithinVec(value), L"b2IsValid(value) && b2Abs(value) <= 1e18") || Physics_Refuse(what);
}

// The dynamic body, woken; null for any other.
b2Body* BodySetter_Dynamic(CPhysicsObject* object)
{
    // The object must have a body, as the type is read straight away. Static and kinematic bodies
    // are left asleep, since the library applies forces and impulses to dynamic ones only.
    b2Body* body = object->body;
    if (body->GetType() != b2_dynamicBody)
        return nullptr;
    body->SetAwake(true);
    return body;
}

}  // namespace

void CPhysicsObject_SetPosition(CPhysicsObject* object, float x, float y)
{
    if (!BodySetter_Within("a position", b2Vec2(x, y)))
        return;
    b2Body* body = object->body;
    // SetTransform places the body directly, without sweeping through what lies between, and does
    // not wake it; hence the call below.
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    body->SetAwake(true);
}

void CPhysicsObject_SetRotation(CPhysicsObject* object, float degrees)
{
    // The check is made on the radians, the value the solver will work with, not on the degrees
    // given.
    if (!BodySetter_Within("an angle", b2Vec2(BodySetter_Radians(degrees), 0.0f)))
        return;
    b2Body* body = object->body;
    body->SetTransform(body->GetPosition(), BodySetter_Radians(degrees));
    body->SetAwake(true);
}

void CPhysicsObject_SetLinearVelocity(CPhysicsObject* object, float x, float y)
{
    if (!BodySetter_Within("a velocity", b2Vec2(x, y)))
        return;
    b2Body* body = object->body;
    // The type changes first because the library ignores a velocity given to a static body. A
    // velocity of (3, 0) gives 9 and makes the body kinematic; (0, 0) leaves it static.
    if (x * x + y * y > 0.0f && body->GetType() == b2_staticBody)
        body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody)
        body->SetLinearVelocity(b2Vec2(x, y));
    body->SetAwake(true);
}

void CPhysicsObject_SetAngularVelocity(CPhysicsObject* object, float degrees)
{
    if (!BodySetter_Within("an angular velocity", b2Vec2(BodySetter_Radians(degrees), 0.0f)))
        return;
    b2Body* body = object->body;
    // Spinning does not change the type, unlike a linear velocity: a static body must first be
    // made kinematic or dynamic for this to take effect.
    if (body->GetType() != b2_staticBody)
        body->SetAngularVelocity(BodySetter_Radians(degrees));
    body->SetAwake(true);
}

// The centre is in body metres and, in the library's terms, the inertia is about the body's
// origin, not about that centre. Values go to Physics_SetMassData without a check here.
void CPhysicsObject_SetMassProperties(CPhysicsObject* object, float mass, float centreX, float centreY, float inertia)
{
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    Physics_SetMassData(object->body, data);
}

// The finite check comes before the body is woken, so a NaN does not disturb a sleeping body. A
// force away from the centre of mass also turns the body: (0, 10) applied 2 metres to its right
// adds a torque of 20.
void CPhysicsObject_ApplyForce(CPhysicsObject* object, float px, float py, float fx, float fy)
{
    if (!BodySetter_Finite("a force", b2Vec2(px, py), b2Vec2(fx, fy)))
        return;
    b2Body* body = BodySetter_Dynamic(object);
    if (body && Physics_CheckForce(body, b2Vec2(fx, fy), b2Vec2(px, py)))
        body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

// An impulse changes the velocity at once, where a force acts over the next step: 10 along x
// through the centre of a 2 kg body adds 5 metres per second.
void CPhysicsObject_ApplyImpulse(CPhysicsObject* object, float px, float py, float jx, float jy)
{
    if (!BodySetter_Finite("an impulse", b2Vec2(px, py), b2Vec2(jx, jy)))
        return;
    b2Body* body = BodySetter_Dynamic(object);
    if (body && Physics_CheckImpulse(body, b2Vec2(jx, jy), b2Vec2(px, py)))
        body->ApplyLinearImpulse(b2Vec2(jx, jy), b2Vec2(px, py), true);
}

void CPhysicsObject_ApplyLocalForce(CPhysicsObject* object, float px, float py, float fx, float fy)
{
    if (!BodySetter_Finite("a force", b2Vec2(px, py), b2Vec2(fx, fy)))
        return;
    b2Body* body = BodySetter_Dynamic(object);
    if (!body)
        return;
    // The vector is only rotated, while the point is rotated and moved. For a body at (10, 0)
    // turned by 90 degrees, a local force of (1, 0) becomes (0, 1) and a local point of (1, 0)
    // becomes (10, 1).
    const b2Vec2 force = body->GetWorldVector(b2Vec2(fx, fy));
    const b2Vec2 point = body->GetWorldPoint(b2Vec2(px, py));
    if (Physics_CheckForce(body, force, point))
        body->ApplyForce(force, point, true);
}

void CPhysicsObject_ApplyLocalImpulse(CPhysicsObject* object, float px, float py, float jx, float jy)
{
    if (!BodySetter_Finite("an impulse", b2Vec2(px, py), b2Vec2(jx, jy)))
        return;
    b2Body* body = BodySetter_Dynamic(object);
    if (!body)
        return;
    const b2Vec2 impulse = body->GetWorldVector(b2Vec2(jx, jy));
    const b2Vec2 point = body->GetWorldPoint(b2Vec2(px, py));
    // Checked and applied in world terms, so the same limits hold as in
    // CPhysicsObject_ApplyImpulse.
    if (Physics_CheckImpulse(body, impulse, point))
        body->ApplyLinearImpulse(impulse, point, true);
}

void CPhysicsObject_ApplyTorque(CPhysicsObject* object, float torque)
{
    if (!BodySetter_Finite("a torque", b2Vec2(torque, 0.0f)))
        return;
    b2Body* body = BodySetter_Dynamic(object);
    if (body && Physics_CheckTorque(body, torque))
        body->ApplyTorque(torque, true);
}

// The angular velocity changes at once by the impulse divided by the body's inertia, so 6 on an
// inertia of 3 adds 2 radians per second; a torque builds up over the step instead.
void CPhysicsObject_ApplyAngularImpulse(CPhysicsObject* object, float impulse)
{
    if (!BodySetter_Finite("an angular impulse", b2Vec2(impulse, 0.0f)))
        return;
    b2Body* body = BodySetter_Dynamic(object);
    if (body && Physics_CheckAngularImpulse(body, impulse))
        body->ApplyAngularImpulse(impulse, true);
}
