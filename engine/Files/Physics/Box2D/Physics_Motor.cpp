// A motor's maximum as its solver can take it. The solver clamps a motor's
// impulse in a step to the step's length times the maximum torque or force,
// and moves each body by it times its inverse inertia (a revolute or a wheel
// motor) or, along a prismatic joint's axis, by it times its inverse mass
// and its inverse inertia times the lever arm. The motor speed only sets
// the velocity the clamped impulse aims at. A maximum that would pass the
// layer's limit in a second, as a force is judged, is held to the largest
// that does not; the record keeps the value as the game set it, which a
// mass change holds again.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Files/Physics/Box2D/Physics_Joint.h"
#include "Files/Physics/PhysicsJoint.h"

namespace {

// The most one unit of the motor's impulse changes a velocity of either
// body. A prismatic motor
// pushes at body B's anchor, which its joint keeps on body A's axis: the
// push's lever arm about each centre of mass is at most that body's
// anchor's distance from it.
float PhysicsMotor_Reach(b2Joint* joint)
{
    float reach = 0.0f;
    for (const bool first : {true, false}) {
        const b2Body* body = first ? joint->GetBodyA() : joint->GetBodyB();
        const PhysicsBodyMass m = Physics_BodyMass(body);
        if (joint->GetType() != e_prismaticJoint) {
            reach = std::max(reach, m.invI);
            continue;
        }
        const b2Vec2 anchor = body->GetLocalPoint(first ? joint->GetAnchorA() : joint->GetAnchorB());
        reach = std::max({reach, m.invMass, m.invI * b2Distance(anchor, m.localCenter)});
    }
    return reach;
}

float PhysicsMotor_Held(b2Joint* joint, float max)
{
    const float bound = PHYSICS_LIMIT / PhysicsMotor_Reach(joint);
    return std::copysign(std::min(b2Abs(max), bound), max);
}

}  // namespace

float Physics_MaxMotor(const b2Joint* joint)
{
    switch (joint->GetType()) {
    case e_revoluteJoint:
        return static_cast<const b2RevoluteJoint*>(joint)->GetMaxMotorTorque();
    case e_prismaticJoint:
        return static_cast<const b2PrismaticJoint*>(joint)->GetMaxMotorForce();
    case e_wheelJoint:
        return static_cast<const b2WheelJoint*>(joint)->GetMaxMotorTorque();
    default:
        return 0.0f;
    }
}

void Physics_SetMaxMotor(b2Joint* joint, float max)
{
    switch (joint->GetType()) {
    case e_revoluteJoint:
        static_cast<b2RevoluteJoint*>(joint)->SetMaxMotorTorque(PhysicsMotor_Held(joint, max));
        return;
    case e_prismaticJoint:
        static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(PhysicsMotor_Held(joint, max));
        return;
    case e_wheelJoint:
        static_cast<b2WheelJoint*>(joint)->SetMaxMotorTorque(PhysicsMotor_Held(joint, max));
        return;
    default:
        return;
    }
}

void Physics_HoldMotors(const b2Body* body)
{
    for (const b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        const CPhysicsJoint* record = PhysicsJoint_FindByJoint(edge->joint);
        Physics_SetMaxMotor(edge->joint, record ? record->maxMotor : Physics_MaxMotor(edge->joint));
    }
}
