// Bodies made through the layer.
#include <cfloat>
#include <cmath>

#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/Box2D/Physics_Library.h"

namespace {

// The nearest finite value: NaN is 0, an infinity the largest float of its sign.
float PhysicsBody_Finite(float value)
{
    if (std::isnan(value))
        return 0.0f;
    if (std::isinf(value))
        return value > 0.0f ? FLT_MAX : -FLT_MAX;
    return value;
}

b2Vec2 PhysicsBody_FiniteVec(b2Vec2 value)
{
    return {PhysicsBody_Finite(value.x), PhysicsBody_Finite(value.y)};
}

// Minus infinity first becomes -FLT_MAX and then 0 like any other negative, while plus infinity
// stays at FLT_MAX.
float PhysicsBody_Damping(float value)
{
    const float finite = PhysicsBody_Finite(value);
    return finite < 0.0f ? 0.0f : finite;
}

}  // namespace

// A value the library would assert on is reported and replaced in a copy of the definition, so a
// body is made even from bad input. Each field is tested by itself, so one bad definition can give
// several reports: a NaN angle with a linear damping of -2 reports twice and makes a body with
// both at 0.
b2Body* Physics_CreateBody(b2World* world, const b2BodyDef& definition)
{
    b2BodyDef d = definition;
    if (!Physics_Check(d.position.IsValid(), L"bd->position.IsValid()"))
        d.position = PhysicsBody_FiniteVec(d.position);
    if (!Physics_Check(d.linearVelocity.IsValid(), L"bd->linearVelocity.IsValid()"))
        d.linearVelocity = PhysicsBody_FiniteVec(d.linearVelocity);
    if (!Physics_Check(b2IsValid(d.angle), L"b2IsValid(bd->angle)"))
        d.angle = PhysicsBody_Finite(d.angle);
    if (!Physics_Check(b2IsValid(d.angularVelocity), L"b2IsValid(bd->angularVelocity)"))
        d.angularVelocity = PhysicsBody_Finite(d.angularVelocity);
    if (!Physics_Check(b2IsValid(d.angularDamping) && d.angularDamping >= 0.0f,
                       L"b2IsValid(bd->angularDamping) && bd->angularDamping >= 0.0f"))
        d.angularDamping = PhysicsBody_Damping(d.angularDamping);
    if (!Physics_Check(b2IsValid(d.linearDamping) && d.linearDamping >= 0.0f,
                       L"b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f"))
        d.linearDamping = PhysicsBody_Damping(d.linearDamping);
    return world->CreateBody(&d);
}

// The library scales a velocity by 1 / (1 + time step x damping) each step:
// a negative damping grows it, and one of minus the update speed divides by 0.
void Physics_SetLinearDamping(b2Body* body, float damping)
{
    if (!Physics_Check(b2IsValid(damping) && damping >= 0.0f, L"b2IsValid(linearDamping) && linearDamping >= 0.0f"))
        damping = PhysicsBody_Damping(damping);
    body->SetLinearDamping(damping);
}

void Physics_SetAngularDamping(b2Body* body, float damping)
{
    if (!Physics_Check(b2IsValid(damping) && damping >= 0.0f, L"b2IsValid(angularDamping) && angularDamping >= 0.0f"))
        damping = PhysicsBody_Damping(damping);
    body->SetAngularDamping(damping);
}

namespace {

// The library keeps these inverses without getters.
float PhysicsBody_InverseMass(const b2Body* body)
{
    // A body without mass gets an inverse of 0, so that a push counts as no change of its linear
    // velocity instead of dividing by 0.
    const float mass = body->GetMass();
    return mass > 0.0f ? 1.0f / mass : 0.0f;
}

float PhysicsBody_InverseInertia(const b2Body* body)
{
    // GetInertia is about the body's origin, while the solver turns the body about its centre of
    // mass, so the mass times the squared distance between them comes off. With mass 2, centre (3,
    // 0) and inertia 20 this leaves 20 - 18 = 2, an inverse of 0.5. Fixed rotation leaves nothing
    // to invert and gives 0.
    const b2Vec2 centre = body->GetLocalCenter();
    const float inertia = body->GetInertia() - body->GetMass() * b2Dot(centre, centre);
    return inertia > 0.0f ? 1.0f / inertia : 0.0f;
}

// The velocity change of a push at a point, linear and angular.
bool PhysicsBody_ChangeWithin(const b2Body* body, b2Vec2 push, b2Vec2 point, b2Vec2* linear, float* angular)
{
    // On this return the outputs are left unwritten, so callers may read them only after a true
    // result.
    if (!Physics_WithinVec(push) || !Physics_WithinVec(point))
        return false;
    *linear = PhysicsBody_InverseMass(body) * push;
    *angular = PhysicsBody_InverseInertia(body) * b2Cross(point - body->GetWorldCenter(), push);
    return Physics_WithinVec(*linear) && Physics_Within(*angular);
}

// The checks below share this text, so a report does not tell which part of the test failed.
const wchar_t* const kPhysicsBodyVelocityText = L"b2IsValid(v) && b2Abs(v) <= 1e18";

}  // namespace

// An impulse changes the velocity at once, so the sum with the present velocity must stay within
// the limit as well as the change: at 8e17, a change of 4e17 passes alone but the sum of 1.2e18 is
// refused.
bool Physics_CheckImpulse(const b2Body* body, b2Vec2 impulse, b2Vec2 point)
{
    b2Vec2 linear;
    float angular = 0.0f;
    // linear has no starting value; the && reads it only once PhysicsBody_ChangeWithin has filled
    // it.
    const bool within = PhysicsBody_ChangeWithin(body, impulse, point, &linear, &angular) &&
        Physics_WithinVec(body->GetLinearVelocity() + linear) && Physics_Within(body->GetAngularVelocity() + angular);
    return Physics_Check(within, kPhysicsBodyVelocityText) || Physics_Refuse("an impulse");
}

// The force is judged by the change it would make in one second, without adding the present
// velocity.
bool Physics_CheckForce(const b2Body* body, b2Vec2 force, b2Vec2 point)
{
    b2Vec2 linear;
    float angular = 0.0f;
    return Physics_Check(PhysicsBody_ChangeWithin(body, force, point, &linear, &angular), kPhysicsBodyVelocityText) ||
        Physics_Refuse("a force");
}

bool Physics_CheckTorque(const b2Body* body, float torque)
{
    // The torque is tested by itself too, since an inverse inertia of 0 would turn even a huge one
    // into a change of 0.
    return Physics_Check(Physics_Within(torque) && Physics_Within(PhysicsBody_InverseInertia(body) * torque),
                         kPhysicsBodyVelocityText) ||
        Physics_Refuse("a torque");
}

bool Physics_CheckAngularImpulse(const b2Body* body, float impulse)
{
    const bool within = Physics_Within(impulse) && Physics_Within(PhysicsBody_InverseInertia(body) * impulse) &&
        Physics_Within(body->GetAngularVelocity() + PhysicsBody_InverseInertia(body) * impulse);
    // Physics_Refuse runs only after a failed check, which has just stored the condition that it
    // prints.
    return Physics_Check(within, kPhysicsBodyVelocityText) || Physics_Refuse("an angular impulse");
}
