// A motor's maximum as its solver can take it. The solver clamps a motor's
// impulse in a step to the step's length times the maximum torque or force,
// and moves each body by it times its inverse inertia (a revolute or a wheel
// motor) or, along a prismatic joint's axis, by it times its inverse mass
// and its inverse inertia times the lever arm. The motor speed only sets
// the velocity the clamped impulse aims at. A maximum that would pass the
// layer's limit in a second, as a force is judged, is held to the largest
// that does not; the joint's links keep the value as the game set it, which
// a mass change holds again.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Files/Physics/Box2D/Physics_Joint.h"

namespace {

bool PhysicsMotor_Has(const b2Joint* joint)
{
    const b2JointType type = joint->GetType();
    return type == e_revoluteJoint || type == e_prismaticJoint || type == e_wheelJoint;
}

// The most one unit of the motor's impulse changes a velocity of either
// body. A prismatic motor pushes at body B's anchor, which its joint keeps
// on body A's axis: the push's lever arm about each centre of mass is at
// most that body's anchor's distance from it.
float PhysicsMotor_Reach(const b2Joint* joint, const PhysicsJointFrame& frame)
{
    float reach = 0.0f;
    for (int32_t k = 0; k < 2; ++k) {
        const PhysicsBodyMass& m = frame.mass[k];
        if (joint->GetType() != e_prismaticJoint)
            reach = std::max(reach, m.invI);
        else
            reach = std::max({reach, m.invMass, m.invI * std::sqrt(frame.armSquared[k])});
    }
    return reach;
}

// No maximum needs the bodies: 0 is held as it is.
float PhysicsMotor_Held(const b2Joint* joint, const PhysicsJointFrame& frame, float max)
{
    if (max == 0.0f)
        return max;
    const float bound = PHYSICS_LIMIT / PhysicsMotor_Reach(joint, frame);
    return std::copysign(std::min(b2Abs(max), bound), max);
}

void PhysicsMotor_Set(b2Joint* joint, float max)
{
    switch (joint->GetType()) {
    case e_revoluteJoint:
        static_cast<b2RevoluteJoint*>(joint)->SetMaxMotorTorque(max);
        return;
    case e_prismaticJoint:
        static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(max);
        return;
    case e_wheelJoint:
        static_cast<b2WheelJoint*>(joint)->SetMaxMotorTorque(max);
        return;
    default:
        return;
    }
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

float Physics_DefinitionMaxMotor(const b2JointDef& definition)
{
    switch (definition.type) {
    case e_revoluteJoint:
        return static_cast<const b2RevoluteJointDef&>(definition).maxMotorTorque;
    case e_prismaticJoint:
        return static_cast<const b2PrismaticJointDef&>(definition).maxMotorForce;
    case e_wheelJoint:
        return static_cast<const b2WheelJointDef&>(definition).maxMotorTorque;
    default:
        return 0.0f;
    }
}

void Physics_SetMaxMotor(b2Joint* joint, float max)
{
    if (PhysicsMotor_Has(joint))
        PhysicsMotor_Set(joint, PhysicsMotor_Held(joint, Physics_JointFrame(joint), max));
}

void Physics_HoldMaxMotor(b2Joint* joint, const PhysicsJointFrame& frame)
{
    const float max = Physics_MaxMotor(joint);
    const float held = PhysicsMotor_Held(joint, frame, max);
    if (held != max)
        PhysicsMotor_Set(joint, held);
}

void Physics_HoldMotors(const b2Body* body)
{
    for (const b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        const PhysicsJointLinks* links = Physics_JointLinks(edge->joint);
        Physics_SetMaxMotor(edge->joint, links ? links->maxMotor : Physics_MaxMotor(edge->joint));
    }
}
