// The sums the library's joint solvers build from the two bodies' masses
// and the anchors' lever arms, judged before the solver meets them: a point
// constraint inverts a 2 x 2 matrix of (inverse mass + lever arm squared x
// inverse inertia) terms, a weld (and a prismatic joint at its limit) a
// 3 x 3 one with the inverse inertias in its last row, the other kinds
// divide by one such sum. The products of the inversion must stay finite, or
// the NaN reaches every body the joint's island touches; so must the
// inverses: a sum or determinant of heavy bodies' tiny inverse inertias
// inverts past the float range, and a limit, a prismatic joint's solve or a
// gear times it by the bodies' spin without a bound. A mass change is also
// judged on the impulses the solver starts the next step with: those of the
// step before, which a body made light would take as a velocity past the
// limit (a motor's at its largest, or what a point constraint carried
// against it), and which the solves then multiply by these sums.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/Box2D/Physics_Joint.h"

namespace {

// The largest product the inversions may form: the sum of the six of a
// 3 x 3 determinant stays finite.
constexpr float kPhysicsProductLimit = FLT_MAX / 8.0f;

// One side of a constraint: the body's inverse mass and inertia and the
// lever arm, squared, from its centre of mass to the anchor.
struct PhysicsJointSide {
    float m;
    float i;
    float armSquared;
};

PhysicsJointSide PhysicsJointMass_Side(const PhysicsJointFrame& frame, int32_t k)
{
    return {frame.mass[k].invMass, frame.mass[k].invI, frame.armSquared[k]};
}

// The linear diagonal of a point constraint, and a one-axis constraint's sum.
float PhysicsJointMass_Linear(const PhysicsJointSide& a, const PhysicsJointSide& b)
{
    return a.m + b.m + a.i * a.armSquared + b.i * b.armSquared;
}

bool PhysicsJointMass_Within(float product)
{
    return product <= kPhysicsProductLimit;
}

// The smallest sum the solver may invert: its inverse times a velocity
// within the layer's limit stays within the products' limit. A planet's
// inverse inertia at 100 metres per pixel, 3e-19, is well above it.
constexpr float kPhysicsLeastInvertible = PHYSICS_LIMIT / kPhysicsProductLimit;

// A sum the solver inverts when it is not 0, to a mass that a velocity can
// multiply (compared without a division).
bool PhysicsJointMass_Invertible(float sum)
{
    return sum == 0.0f || b2Abs(sum) >= kPhysicsLeastInvertible;
}

// The 3 x 3 solve of a weld or a prismatic joint at its limit inverts its
// determinant, which is at least the square of the inverse masses' sum
// times the inverse inertias' sum; 0 inverse inertias take a 2 x 2 solve.
bool PhysicsJointMass_Determinant(const PhysicsJointSide& a, const PhysicsJointSide& b, float linear, float angular)
{
    const float masses = a.m + b.m;
    return angular == 0.0f ||
        (PhysicsJointMass_Within(linear * linear * angular) &&
         PhysicsJointMass_Within(1.0f / (masses * masses * angular)));
}

// A driven joint's share of a gear's sum, as the gear solver adds it.
float PhysicsJointMass_GearShare(b2Joint* joint, const PhysicsJointFrame& gearFrame)
{
    const PhysicsJointFrame frame = gearFrame.changed
        ? Physics_JointFrame(joint, gearFrame.changed, gearFrame.changedMass)
        : Physics_JointFrame(joint);
    const PhysicsJointSide a = PhysicsJointMass_Side(frame, 0);
    const PhysicsJointSide b = PhysicsJointMass_Side(frame, 1);
    if (joint->GetType() == e_revoluteJoint)
        return a.i + b.i;
    return PhysicsJointMass_Linear(a, b);
}

bool PhysicsJointMass_Gear(b2GearJoint* gear, const PhysicsJointFrame& frame)
{
    const float ratio = gear->GetRatio();
    const float sum = PhysicsJointMass_GearShare(gear->GetJoint1(), frame) +
        ratio * ratio * PhysicsJointMass_GearShare(gear->GetJoint2(), frame);
    return PhysicsJointMass_Within(sum) && PhysicsJointMass_Invertible(sum);
}

// The anchors in the bodies' frames, as the kinds that keep them give them
// (no call to the library); false for the others.
template <typename Joint>
bool PhysicsJointMass_Kept(const b2Joint* joint, b2Vec2* local)
{
    const auto* kind = static_cast<const Joint*>(joint);
    local[0] = kind->GetLocalAnchorA();
    local[1] = kind->GetLocalAnchorB();
    return true;
}

bool PhysicsJointMass_LocalAnchors(const b2Joint* joint, b2Vec2* local)
{
    switch (joint->GetType()) {
    case e_revoluteJoint:
        return PhysicsJointMass_Kept<b2RevoluteJoint>(joint, local);
    case e_prismaticJoint:
        return PhysicsJointMass_Kept<b2PrismaticJoint>(joint, local);
    case e_distanceJoint:
        return PhysicsJointMass_Kept<b2DistanceJoint>(joint, local);
    case e_wheelJoint:
        return PhysicsJointMass_Kept<b2WheelJoint>(joint, local);
    case e_weldJoint:
        return PhysicsJointMass_Kept<b2WeldJoint>(joint, local);
    case e_frictionJoint:
        return PhysicsJointMass_Kept<b2FrictionJoint>(joint, local);
    default:
        return false;
    }
}

PhysicsJointFrame PhysicsJointMass_Frame(b2Joint* joint)
{
    PhysicsJointFrame frame;
    frame.changed = nullptr;
    frame.changedMass = {};
    const b2Body* bodies[2] = {joint->GetBodyA(), joint->GetBodyB()};
    b2Vec2 local[2];
    if (!PhysicsJointMass_LocalAnchors(joint, local)) {
        local[0] = bodies[0]->GetLocalPoint(joint->GetAnchorA());
        local[1] = bodies[1]->GetLocalPoint(joint->GetAnchorB());
    }
    // Both bodies side by side: their chains of products and quotients overlap.
    frame.mass[0] = Physics_BodyMass(bodies[0]);
    frame.mass[1] = Physics_BodyMass(bodies[1]);
    frame.anchor[0] = bodies[0]->GetWorldPoint(local[0]);
    frame.anchor[1] = bodies[1]->GetWorldPoint(local[1]);
    frame.armSquared[0] = b2DistanceSquared(local[0], frame.mass[0].localCenter);
    frame.armSquared[1] = b2DistanceSquared(local[1], frame.mass[1].localCenter);
    return frame;
}

// The anchors, in the world, and a weld's reference angle within the limit:
// the solver squares and multiplies their distances from the bodies.
bool PhysicsJointMass_AnchorsWithin(b2Joint* joint, const PhysicsJointFrame& frame)
{
    bool within = Physics_WithinVec(frame.anchor[0]) && Physics_WithinVec(frame.anchor[1]);
    if (joint->GetType() == e_pulleyJoint) {
        const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
        within = within && Physics_WithinVec(pulley->GetGroundAnchorA()) &&
            Physics_WithinVec(pulley->GetGroundAnchorB());
    }
    if (joint->GetType() == e_weldJoint)
        within = within && Physics_Within(static_cast<const b2WeldJoint*>(joint)->GetReferenceAngle());
    return Physics_Check(within, L"b2IsValid(anchor) && b2Abs(anchor) <= 1e18");
}

// A prismatic joint at its limit solves its 3 x 3 matrix with body B's
// anchor as far from body A as the limits let it slide.
float PhysicsJointMass_Slide(b2Joint* joint)
{
    const auto* prismatic = static_cast<const b2PrismaticJoint*>(joint);
    if (!prismatic->IsLimitEnabled())
        return 0.0f;
    return std::max(b2Abs(prismatic->GetLowerLimit()), b2Abs(prismatic->GetUpperLimit()));
}

// The farthest of the points the joint's impulse acts at, its anchors and a
// gear's driven joints' anchors, from a point.
float PhysicsJointMass_Arm(b2Joint* joint, b2Vec2 point)
{
    float arm = std::max(b2Distance(point, joint->GetAnchorA()), b2Distance(point, joint->GetAnchorB()));
    if (joint->GetType() == e_gearJoint) {
        auto* gear = static_cast<b2GearJoint*>(joint);
        arm = std::max(
            {arm, PhysicsJointMass_Arm(gear->GetJoint1(), point), PhysicsJointMass_Arm(gear->GetJoint2(), point)});
    }
    return arm;
}

// A pulley's and a gear's impulse reaches their second side times the ratio.
float PhysicsJointMass_Ratio(b2Joint* joint)
{
    switch (joint->GetType()) {
    case e_pulleyJoint:
        return static_cast<const b2PulleyJoint*>(joint)->GetRatio();
    case e_gearJoint:
        return static_cast<const b2GearJoint*>(joint)->GetRatio();
    default:
        return 1.0f;
    }
}

}  // namespace

PhysicsJointFrame Physics_JointFrame(b2Joint* joint, const b2Body* changed, const PhysicsBodyMass& mass)
{
    PhysicsJointFrame frame = PhysicsJointMass_Frame(joint);
    const b2Body* bodies[2] = {joint->GetBodyA(), joint->GetBodyB()};
    frame.changed = changed;
    frame.changedMass = mass;
    for (int32_t k = 0; k < 2; ++k) {
        if (bodies[k] != changed)
            continue;
        frame.mass[k] = mass;
        frame.armSquared[k] = b2DistanceSquared(frame.anchor[k], changed->GetWorldPoint(mass.localCenter));
    }
    return frame;
}

PhysicsJointFrame Physics_JointFrame(b2Joint* joint)
{
    return PhysicsJointMass_Frame(joint);
}

bool Physics_JointSolvable(b2Joint* joint, const PhysicsJointFrame& frame)
{
    const b2JointType type = joint->GetType();
    if (type == e_gearJoint)
        return PhysicsJointMass_Gear(static_cast<b2GearJoint*>(joint), frame);
    PhysicsJointSide a = PhysicsJointMass_Side(frame, 0);
    const PhysicsJointSide b = PhysicsJointMass_Side(frame, 1);
    if (type == e_pulleyJoint) {
        const float ratio = static_cast<b2PulleyJoint*>(joint)->GetRatio();
        return PhysicsJointMass_Within(a.m + a.i * a.armSquared + ratio * ratio * (b.m + b.i * b.armSquared));
    }
    if (type == e_prismaticJoint) {
        const float arm = std::sqrt(a.armSquared) + PhysicsJointMass_Slide(joint);
        a.armSquared = arm * arm;
    }
    const float linear = PhysicsJointMass_Linear(a, b);
    const float angular = a.i + b.i;
    switch (type) {
    case e_revoluteJoint:
        // A limit's impulse has no bound to clamp an inverse past the range;
        // a motor's and a friction joint's do.
        return PhysicsJointMass_Within(linear * linear) && PhysicsJointMass_Invertible(angular);
    case e_frictionJoint:
        return PhysicsJointMass_Within(linear * linear);
    case e_weldJoint:
        return PhysicsJointMass_Within(linear * linear) && PhysicsJointMass_Invertible(angular) &&
            PhysicsJointMass_Determinant(a, b, linear, angular);
    case e_prismaticJoint:
        return PhysicsJointMass_Within(linear * angular) && PhysicsJointMass_Invertible(angular) &&
            (!static_cast<b2PrismaticJoint*>(joint)->IsLimitEnabled() ||
             PhysicsJointMass_Determinant(a, b, linear, angular));
    default:
        return PhysicsJointMass_Within(linear);
    }
}

bool Physics_JointTaken(b2Joint* joint)
{
    // The bodies' masses and the anchors are read once for every judgment.
    const PhysicsJointFrame frame = PhysicsJointMass_Frame(joint);
    if (!PhysicsJointMass_AnchorsWithin(joint, frame) ||
        !Physics_Check(Physics_JointSolvable(joint, frame), L"joint solver sums <= FLT_MAX / 8"))
        return false;
    Physics_HoldMaxMotor(joint, frame);
    return true;
}

// The solver warm-starts a step with the impulses of the step before: a
// joint's reaction at an inverse time step of 1. A gear's one impulse gives
// both its reaction's force and its torque, each up to it.
struct PhysicsJointCarry {
    float push;
    float turn;
};

PhysicsJointCarry PhysicsJointMass_Carried(b2Joint* joint)
{
    const float scale = std::max(1.0f, b2Abs(PhysicsJointMass_Ratio(joint)));
    PhysicsJointCarry carry{joint->GetReactionForce(1.0f).Length() * scale,
                            b2Abs(joint->GetReactionTorque(1.0f)) * scale};
    if (joint->GetType() == e_gearJoint)
        carry.push = carry.turn = carry.push + carry.turn;
    return carry;
}

// The velocity change the carried impulses make in a body of that mass
// whose centre of mass is at `centre`, within the limit.
bool PhysicsJointMass_CarryTaken(b2Joint* joint, const PhysicsJointCarry& carry, const PhysicsBodyMass& mass,
                                 b2Vec2 centre)
{
    const float arm = PhysicsJointMass_Arm(joint, centre);
    return Physics_Within(carry.push * mass.invMass) && Physics_Within(mass.invI * (carry.push * arm + carry.turn));
}

bool Physics_ImpulseTakesMass(b2Joint* joint, const b2Body* changed, const PhysicsBodyMass& mass)
{
    return PhysicsJointMass_CarryTaken(joint, PhysicsJointMass_Carried(joint), mass,
                                       changed->GetWorldPoint(mass.localCenter));
}

// A gear's impulse also reaches the first bodies of the joints it drives.
bool Physics_CarriedImpulseTaken(b2Joint* joint)
{
    const PhysicsJointCarry carry = PhysicsJointMass_Carried(joint);
    if (carry.push == 0.0f && carry.turn == 0.0f)
        return true;
    const b2Body* bodies[4] = {joint->GetBodyA(), joint->GetBodyB(), nullptr, nullptr};
    if (joint->GetType() == e_gearJoint) {
        auto* gear = static_cast<b2GearJoint*>(joint);
        bodies[2] = gear->GetJoint1()->GetBodyA();
        bodies[3] = gear->GetJoint2()->GetBodyA();
    }
    for (const b2Body* body : bodies) {
        if (body && body->GetType() == b2_dynamicBody &&
            !PhysicsJointMass_CarryTaken(joint, carry, Physics_BodyMass(body), body->GetWorldCenter()))
            return false;
    }
    return true;
}

bool Physics_JointsTakeMass(const b2Body* body, const PhysicsBodyMass& mass)
{
    bool solvable = true;
    bool carried = true;
    for (const b2JointEdge* edge = body->GetJointList(); edge && solvable && carried; edge = edge->next) {
        b2Joint* joint = edge->joint;
        solvable = Physics_JointSolvable(joint, Physics_JointFrame(joint, body, mass));
        carried = Physics_ImpulseTakesMass(joint, body, mass);
        // The gears that drive a joint whose first body this is are not on
        // this body; its links list them (a walk of the second body's
        // joints would cost a hub's every joint for each body pinned to it).
        if (joint->GetBodyA() != body)
            continue;
        const PhysicsJointLinks* links = Physics_JointLinks(joint);
        for (PhysicsGearLink link = links ? links->gears : PhysicsGearLink{}; link.gear && solvable && carried;
             link = link.gear->gearPart->next[link.slot]) {
            solvable = Physics_JointSolvable(link.gear->joint, Physics_JointFrame(link.gear->joint, body, mass));
            carried = Physics_ImpulseTakesMass(link.gear->joint, body, mass);
        }
    }
    return Physics_Check(solvable, L"joint solver sums <= FLT_MAX / 8") &&
        Physics_Check(carried, L"b2Abs(impulse) * invMass <= 1e18");
}
