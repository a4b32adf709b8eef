// Joints made and changed through the layer.
#include "Files/Physics/Box2D/Physics_Joint.h"

#include <cfloat>
#include <cmath>

#include "Files/Physics/Box2D/Physics_Assert.h"

namespace {

// A gear drives the second body of each of its joints, which must be dynamic.
bool PhysicsJoint_GearBodies(const b2JointDef& definition)
{
    if (definition.type != e_gearJoint)
        return true;
    const auto& gear = static_cast<const b2GearJointDef&>(definition);
    return Physics_Check(gear.joint1->GetBodyB()->GetType() == b2_dynamicBody, L"m_bodyA->m_type == b2_dynamicBody") &&
        Physics_Check(gear.joint2->GetBodyB()->GetType() == b2_dynamicBody, L"m_bodyB->m_type == b2_dynamicBody");
}

}  // namespace

b2Joint* Physics_CreateJoint(b2World* world, const b2JointDef& definition)
{
    if (!Physics_Check(definition.bodyA != definition.bodyB, L"def->bodyA != def->bodyB"))
        return nullptr;
    if (!PhysicsJoint_GearBodies(definition))
        return nullptr;
    return world->CreateJoint(&definition);
}

void Physics_NearestLimits(float* lower, float* upper)
{
    if (*lower <= *upper)
        return;
    if (std::isnan(*lower))
        *lower = 0.0f;
    if (std::isnan(*upper) || *upper < *lower)
        *upper = *lower;
}

void Physics_OrderLimits(float* lower, float* upper)
{
    Physics_Check(*lower <= *upper, L"lower <= upper");
    Physics_NearestLimits(lower, upper);
}

float Physics_NearestMaxForce(float value)
{
    if (b2IsValid(value) && value >= 0.0f)
        return value;
    return value > 0.0f ? FLT_MAX : 0.0f;
}

float Physics_MaxForce(float value)
{
    Physics_Check(b2IsValid(value) && value >= 0.0f, L"b2IsValid(force) && force >= 0.0f");
    return Physics_NearestMaxForce(value);
}

bool Physics_GearRatio(float* ratio)
{
    if (Physics_Check(b2IsValid(*ratio) && *ratio != 0.0f, L"b2IsValid(ratio) && ratio != 0.0f"))
        return true;
    if (std::isnan(*ratio) || *ratio == 0.0f)
        return false;
    *ratio = *ratio > 0.0f ? FLT_MAX : -FLT_MAX;
    return true;
}

bool Physics_PulleyRatio(float* ratio)
{
    if (Physics_Check(b2IsValid(*ratio) && *ratio > b2_epsilon, L"ratio > b2_epsilon"))
        return true;
    if (std::isnan(*ratio) || *ratio == 0.0f)
        return false;
    *ratio = *ratio > b2_epsilon ? FLT_MAX : std::nextafter(b2_epsilon, FLT_MAX);
    return true;
}
