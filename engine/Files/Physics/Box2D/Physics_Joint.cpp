// Joints made and changed through the layer.
#include "Files/Physics/Box2D/Physics_Joint.h"

#include <cfloat>
#include <cmath>

#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/Box2D/Physics_SolverState.h"

namespace {

// A gear drives the second body of each of its joints, which must be dynamic.
bool PhysicsJoint_GearBodies(const b2JointDef& definition)
{
    // The cast below is valid only for a gear definition, so other kinds must leave first.
    if (definition.type != e_gearJoint)
        return true;
    const auto& gear = static_cast<const b2GearJointDef&>(definition);
    // The && stops at the first failure, so a gear with two unsuitable joints gives one report.
    return Physics_Check(gear.joint1->GetBodyB()->GetType() == b2_dynamicBody, L"m_bodyA->m_type == b2_dynamicBody") &&
        Physics_Check(gear.joint2->GetBodyB()->GetType() == b2_dynamicBody, L"m_bodyB->m_type == b2_dynamicBody");
}

}  // namespace

b2Joint* Physics_CreateJoint(b2World* world, const b2JointDef& definition)
{
    // Both tests come before the library call because the library would assert on these
    // definitions itself.
    if (!Physics_Check(definition.bodyA != definition.bodyB, L"def->bodyA != def->bodyB") ||
        !PhysicsJoint_GearBodies(definition)) {
        Physics_Refuse("a joint");
        return nullptr;
    }
    // The remaining judgments read the joint's own state, so it has to exist first; one that fails
    // is destroyed here before any step can solve it.
    b2Joint* joint = world->CreateJoint(&definition);
    Physics_ClearJointState(joint);
    if (Physics_JointTaken(joint))
        return joint;
    world->DestroyJoint(joint);
    Physics_Refuse("a joint");
    return nullptr;
}

void Physics_NearestSpring(float* stiffness, float* damping)
{
    if (!Physics_Check(Physics_Within(*stiffness), L"b2IsValid(stiffness) && b2Abs(stiffness) <= 1e18"))
        *stiffness = std::isnan(*stiffness) ? 0.0f : std::copysign(PHYSICS_LIMIT, *stiffness);
    // The solver softens the spring by the inverse of step x (damping + step
    // x stiffness): a negative damping makes it negative, which a wheel does
    // not invert and the others add to the inverse mass they divide by.
    if (!Physics_Check(*damping >= 0.0f && *damping <= PHYSICS_LIMIT,
                       L"b2IsValid(damping) && damping >= 0.0f && damping <= 1e18"))
        *damping = *damping > 0.0f ? PHYSICS_LIMIT : 0.0f;
}

bool Physics_LengthWithin(float metres)
{
    return Physics_Check(Physics_Within(metres), L"b2IsValid(length) && b2Abs(length) <= 1e18") ||
        Physics_Refuse("a length");
}

// A NaN makes the first comparison false, so it falls through to the repairs. The lower limit is
// mended first because the upper is then measured against it: (5, 2) becomes (5, 5), (NaN, 3)
// becomes (0, 3) and (NaN, -1) becomes (0, 0).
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
    // The result is not needed, as the repair below makes the same comparison and leaves ordered
    // limits alone.
    Physics_Check(*lower <= *upper, L"lower <= upper");
    Physics_NearestLimits(lower, upper);
}

float Physics_NearestMaxForce(float value)
{
    if (b2IsValid(value) && value >= 0.0f)
        return value;
    // Only plus infinity is still above 0 here; NaN fails the comparison and joins the negatives
    // at 0.
    return value > 0.0f ? FLT_MAX : 0.0f;
}

float Physics_MaxForce(float value)
{
    Physics_Check(b2IsValid(value) && value >= 0.0f, L"b2IsValid(force) && force >= 0.0f");
    return Physics_NearestMaxForce(value);
}

bool Physics_GearRatio(float* ratio)
{
    if (!Physics_Check(b2IsValid(*ratio) && *ratio != 0.0f, L"b2IsValid(ratio) && ratio != 0.0f")) {
        // Past this test only an infinity is left, which takes the largest ratio of its sign and
        // returns at once, so that the size check below does not report it again.
        if (std::isnan(*ratio) || *ratio == 0.0f)
            return Physics_Refuse("a joint");
        *ratio = std::copysign(PHYSICS_MAX_RATIO, *ratio);
        return true;
    }
    // The sign is kept, so -2e9 becomes -1e9.
    if (!Physics_Check(b2Abs(*ratio) <= PHYSICS_MAX_RATIO, L"b2Abs(ratio) <= 1e9"))
        *ratio = std::copysign(PHYSICS_MAX_RATIO, *ratio);
    return true;
}

bool Physics_PulleyRatio(float* ratio)
{
    // What fails here is NaN, an infinity or anything up to epsilon, negatives included. Plus
    // infinity becomes the largest ratio, while -3 becomes the next float above epsilon, since
    // epsilon itself would fail the strict comparison.
    if (!Physics_Check(b2IsValid(*ratio) && *ratio > b2_epsilon, L"ratio > b2_epsilon")) {
        if (std::isnan(*ratio) || *ratio == 0.0f)
            return Physics_Refuse("a joint");
        *ratio = *ratio > b2_epsilon ? PHYSICS_MAX_RATIO : std::nextafter(b2_epsilon, FLT_MAX);
        return true;
    }
    if (!Physics_Check(*ratio <= PHYSICS_MAX_RATIO, L"ratio <= 1e9"))
        *ratio = PHYSICS_MAX_RATIO;
    return true;
}
