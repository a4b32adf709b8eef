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

float PhysicsBody_Damping(float value)
{
    const float finite = PhysicsBody_Finite(value);
    return finite < 0.0f ? 0.0f : finite;
}

}  // namespace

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
