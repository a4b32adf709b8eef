// A joint's values by property number, its motor and its spring.
#include <cfloat>

#include "Files/Physics/Box2D/Physics_Joint.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room.h"

namespace {

// The cast is unchecked, so the caller must have matched the record's kind to T first; a wrong
// pairing would read another joint type's memory. A rope record is cast to b2DistanceJoint, as a
// distance record is.
template <typename T>
T* PhysicsJoint_As(b2Joint* joint)
{
    return static_cast<T*>(joint);
}

// Pixels and reactions follow the current room's world; a joint read with
// no room world current takes its own.
const CPhysicsWorld* PhysicsJoint_ViewWorld(const CPhysicsJoint* record)
{
    if (Room_Current && Room_Current->physicsWorld)
        return Room_Current->physicsWorld;
    return record->world;
}

// 1 / update speed; a world that never steps has no time step to divide by.
float PhysicsJoint_InverseStep(const CPhysicsWorld* world)
{
    return world->updateSpeed > 0 ? 1.0f / float(world->updateSpeed) : 0.0f;
}

// Scale is metres per pixel, so with a scale of 0.1 a length of 5 metres reads as 50 pixels. The
// scale is that of the viewed world, which can differ from the one the joint was made in.
float PhysicsJoint_ToPixels(const CPhysicsJoint* record, float metres)
{
    return metres / PhysicsJoint_ViewWorld(record)->scale;
}

// The solver skips sleeping bodies, so without this a motor change would have no visible effect
// until something else woke them.
void PhysicsJoint_Wake(b2Joint* joint)
{
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

// The kinds that PhysicsJoint_ApplySpring handles; the two lists must stay in step, or a spring
// value would be stored and read back without reaching the joint.
bool PhysicsJoint_HasSpring(int32_t kind)
{
    return kind == PHYSICS_JOINT_DISTANCE || kind == PHYSICS_JOINT_WHEEL || kind == PHYSICS_JOINT_WELD;
}

// The library's own units, unconverted: radians per second for revolute and wheel joints, metres
// per second for prismatic ones. PhysicsJoint_SetMotorSpeed takes the same units, so a value reads
// back as it was set.
float PhysicsJoint_MotorSpeed(const CPhysicsJoint* r)
{
    switch (r->kind) {
    case PHYSICS_JOINT_REVOLUTE:
        return PhysicsJoint_As<b2RevoluteJoint>(r->joint)->GetMotorSpeed();
    case PHYSICS_JOINT_PRISMATIC:
        return PhysicsJoint_As<b2PrismaticJoint>(r->joint)->GetMotorSpeed();
    case PHYSICS_JOINT_WHEEL:
        return PhysicsJoint_As<b2WheelJoint>(r->joint)->GetMotorSpeed();
    default:
        return 0.0f;
    }
}

// In radians, unlike the angle limits, which are read in degrees. A revolute joint gives its
// present angle; a weld gives the reference angle fixed when it was made, which does not follow
// the bodies.
float PhysicsJoint_Angle(const CPhysicsJoint* r)
{
    switch (r->kind) {
    case PHYSICS_JOINT_REVOLUTE:
        return PhysicsJoint_As<b2RevoluteJoint>(r->joint)->GetJointAngle();
    case PHYSICS_JOINT_WELD:
        return PhysicsJoint_As<b2WeldJoint>(r->joint)->GetReferenceAngle();
    default:
        return 0.0f;
    }
}

// The step comes from the joint's own world, whereas the reactions in GetValue take the viewed
// world's. A world with an update speed of 0 gives a step of 0, and so a torque of 0.
float PhysicsJoint_MotorTorque(const CPhysicsJoint* r)
{
    const float inverseStep = PhysicsJoint_InverseStep(r->world);
    switch (r->kind) {
    case PHYSICS_JOINT_REVOLUTE:
        return PhysicsJoint_As<b2RevoluteJoint>(r->joint)->GetMotorTorque(inverseStep);
    case PHYSICS_JOINT_WHEEL:
        return PhysicsJoint_As<b2WheelJoint>(r->joint)->GetMotorTorque(inverseStep);
    default:
        return 0.0f;
    }
}

float PhysicsJoint_Translation(const CPhysicsJoint* r)
{
    switch (r->kind) {
    case PHYSICS_JOINT_PRISMATIC:
        return PhysicsJoint_ToPixels(r, PhysicsJoint_As<b2PrismaticJoint>(r->joint)->GetJointTranslation());
    case PHYSICS_JOINT_WHEEL:
        return PhysicsJoint_ToPixels(r, PhysicsJoint_As<b2WheelJoint>(r->joint)->GetJointTranslation());
    default:
        return 0.0f;
    }
}

// Prismatic: metres per second along the axis; wheel: B's angular velocity
// minus A's.
float PhysicsJoint_Speed(const CPhysicsJoint* r)
{
    switch (r->kind) {
    case PHYSICS_JOINT_PRISMATIC:
        return PhysicsJoint_As<b2PrismaticJoint>(r->joint)->GetJointSpeed();
    case PHYSICS_JOINT_WHEEL:
        return PhysicsJoint_As<b2WheelJoint>(r->joint)->GetJointAngularSpeed();
    default:
        return 0.0f;
    }
}

// A distance joint gives its rest length, not the present gap between its anchors, so a stretched
// spring still reads as the length it was set to. A pulley gives the length of side A; side B has
// its own property in GetValue.
float PhysicsJoint_Length(const CPhysicsJoint* r)
{
    switch (r->kind) {
    case PHYSICS_JOINT_DISTANCE:
        return PhysicsJoint_ToPixels(r, PhysicsJoint_As<b2DistanceJoint>(r->joint)->GetLength());
    case PHYSICS_JOINT_PULLEY:
        return PhysicsJoint_ToPixels(r, PhysicsJoint_As<b2PulleyJoint>(r->joint)->GetLengthA());
    default:
        return 0.0f;
    }
}

float PhysicsJoint_Degrees(float radians)
{
    return radians * 180.0f / PHYSICS_PI;
}

float PhysicsJoint_Radians(float degrees)
{
    return degrees * PHYSICS_PI / 180.0f;
}

// The bodies are woken only for a kind that has a motor; for the others the call leaves them
// asleep.
void PhysicsJoint_SetMotorSpeed(CPhysicsJoint* r, float value)
{
    switch (r->kind) {
    case PHYSICS_JOINT_REVOLUTE:
        PhysicsJoint_Wake(r->joint);
        PhysicsJoint_As<b2RevoluteJoint>(r->joint)->SetMotorSpeed(value);
        return;
    case PHYSICS_JOINT_PRISMATIC:
        PhysicsJoint_Wake(r->joint);
        PhysicsJoint_As<b2PrismaticJoint>(r->joint)->SetMotorSpeed(value);
        return;
    case PHYSICS_JOINT_WHEEL:
        PhysicsJoint_Wake(r->joint);
        PhysicsJoint_As<b2WheelJoint>(r->joint)->SetMotorSpeed(value);
        return;
    default:
        return;
    }
}

// One motor maximum is served by two properties: these kinds answer to the torque and prismatic
// joints to the force. Writing the property that does not fit the kind does nothing, and reading
// it gives 0.
bool PhysicsJoint_HasMotorTorque(int32_t kind)
{
    return kind == PHYSICS_JOINT_REVOLUTE || kind == PHYSICS_JOINT_WHEEL;
}

// The maximum motor torque or force as set, which the library holds to what
// the bodies take; the game reads back what it holds.
void PhysicsJoint_SetMaxMotor(CPhysicsJoint* r, float value)
{
    PhysicsJoint_Wake(r->joint);
    // The field keeps the value as asked, while GetValue reads the maximum through
    // Physics_MaxMotor from the joint, so the two may differ.
    r->maxMotor = value;
    Physics_SetMaxMotor(r->joint, value);
}

// Both limits at the length: the library holds the joint rigid.
void PhysicsJoint_HoldLength(b2DistanceJoint* joint)
{
    const float length = joint->GetLength();
    // The maximum is lifted first because the library clamps a new minimum to the present maximum.
    // Going from 2 to 5 metres, a minimum of 5 would otherwise be cut to 2, and the joint would be
    // left free between 2 and 5.
    joint->SetMaxLength(FLT_MAX);
    joint->SetMinLength(length);
    joint->SetMaxLength(length);
}

// For distance joints only, as the cast assumes; SetValue checks the kind before calling. A length
// that Physics_LengthWithin turns down leaves the joint as it was.
void PhysicsJoint_SetLength(CPhysicsJoint* r, float metres)
{
    if (!Physics_LengthWithin(metres))
        return;
    auto* distance = PhysicsJoint_As<b2DistanceJoint>(r->joint);
    distance->SetLength(metres);
    // Without a spring both limits still stand at the old length and would keep holding it, so
    // they move with the new one. A sprung joint has open limits, and its new rest length is
    // enough.
    if (r->frequency <= 0.0f)
        PhysicsJoint_HoldLength(distance);
}

// Field must point at this record's own frequency or damping ratio. It is written before the
// spring is applied because stiffness and damping are worked out from both numbers together. A
// damping ratio set while the frequency is 0 is kept and takes effect once the frequency is
// positive.
void PhysicsJoint_SetSpring(CPhysicsJoint* r, float* field, float value)
{
    if (!PhysicsJoint_HasSpring(r->kind))
        return;
    *field = value;
    PhysicsJoint_ApplySpring(r);
}

void PhysicsJoint_ApplyLimits(CPhysicsJoint* r)
{
    // Copies are passed on, so the record keeps both angles as given. Moving the limits from 0 and
    // 45 degrees to 90 and 120 passes through a lower limit of 90 over an upper one of 45; the
    // library requires lower <= upper, and the next write must still find the 90.
    float lower = r->lowerLimit;
    float upper = r->upperLimit;
    Physics_OrderLimits(&lower, &upper);
    PhysicsJoint_As<b2RevoluteJoint>(r->joint)->SetLimits(lower, upper);
}

}  // namespace

void CPhysicsJoint::EnableMotor(bool flag)
{
    switch (kind) {
    case PHYSICS_JOINT_REVOLUTE:
        PhysicsJoint_Wake(joint);
        PhysicsJoint_As<b2RevoluteJoint>(joint)->EnableMotor(flag);
        return;
    case PHYSICS_JOINT_PRISMATIC:
        PhysicsJoint_Wake(joint);
        PhysicsJoint_As<b2PrismaticJoint>(joint)->EnableMotor(flag);
        return;
    case PHYSICS_JOINT_WHEEL:
        PhysicsJoint_Wake(joint);
        PhysicsJoint_As<b2WheelJoint>(joint)->EnableMotor(flag);
        return;
    default:
        return;
    }
}

// A property that does not apply to the joint's kind reads as 0, as does an unknown number, so a
// caller cannot tell either from a true 0. Anchors, translations and lengths come in pixels and
// angle limits in degrees; the rest are in the library's units or as stored.
float CPhysicsJoint::GetValue(int32_t property) const
{
    const bool revolute = kind == PHYSICS_JOINT_REVOLUTE;
    switch (property) {
    case PHYSICS_JOINT_ANCHOR_A_X:
        return PhysicsJoint_ToPixels(this, joint->GetAnchorA().x);
    case PHYSICS_JOINT_ANCHOR_A_Y:
        return PhysicsJoint_ToPixels(this, joint->GetAnchorA().y);
    case PHYSICS_JOINT_ANCHOR_B_X:
        return PhysicsJoint_ToPixels(this, joint->GetAnchorB().x);
    case PHYSICS_JOINT_ANCHOR_B_Y:
        return PhysicsJoint_ToPixels(this, joint->GetAnchorB().y);
    case PHYSICS_JOINT_REACTION_FORCE_X:
        return joint->GetReactionForce(PhysicsJoint_InverseStep(PhysicsJoint_ViewWorld(this))).x;
    case PHYSICS_JOINT_REACTION_FORCE_Y:
        return joint->GetReactionForce(PhysicsJoint_InverseStep(PhysicsJoint_ViewWorld(this))).y;
    case PHYSICS_JOINT_REACTION_TORQUE:
        return joint->GetReactionTorque(PhysicsJoint_InverseStep(PhysicsJoint_ViewWorld(this)));
    case PHYSICS_JOINT_MOTOR_SPEED:
        return PhysicsJoint_MotorSpeed(this);
    case PHYSICS_JOINT_ANGLE:
        return PhysicsJoint_Angle(this);
    case PHYSICS_JOINT_MOTOR_TORQUE:
        return PhysicsJoint_MotorTorque(this);
    case PHYSICS_JOINT_MAX_MOTOR_TORQUE:
        return PhysicsJoint_HasMotorTorque(kind) ? Physics_MaxMotor(joint) : 0.0f;
    case PHYSICS_JOINT_TRANSLATION:
        return PhysicsJoint_Translation(this);
    case PHYSICS_JOINT_SPEED:
        return PhysicsJoint_Speed(this);
    case PHYSICS_JOINT_MOTOR_FORCE:
        if (kind != PHYSICS_JOINT_PRISMATIC)
            return 0.0f;
        return PhysicsJoint_As<b2PrismaticJoint>(joint)->GetMotorForce(PhysicsJoint_InverseStep(world));
    case PHYSICS_JOINT_MAX_MOTOR_FORCE:
        return kind == PHYSICS_JOINT_PRISMATIC ? Physics_MaxMotor(joint) : 0.0f;
    case PHYSICS_JOINT_LENGTH:
        return PhysicsJoint_Length(this);
    case PHYSICS_JOINT_LENGTH_B:
        if (kind != PHYSICS_JOINT_PULLEY)
            return 0.0f;
        return PhysicsJoint_ToPixels(this, PhysicsJoint_As<b2PulleyJoint>(joint)->GetLengthB());
    // Read from the record because the library holds only the stiffness and damping derived from
    // these two numbers.
    case PHYSICS_JOINT_DAMPING_RATIO:
        return PhysicsJoint_HasSpring(kind) ? dampingRatio : 0.0f;
    case PHYSICS_JOINT_FREQUENCY:
        return PhysicsJoint_HasSpring(kind) ? frequency : 0.0f;
    // The limits come from the record, not the joint, so they read back as set even while lower
    // stands above upper.
    case PHYSICS_JOINT_LOWER_ANGLE_LIMIT:
        return revolute ? PhysicsJoint_Degrees(lowerLimit) : 0.0f;
    case PHYSICS_JOINT_UPPER_ANGLE_LIMIT:
        return revolute ? PhysicsJoint_Degrees(upperLimit) : 0.0f;
    case PHYSICS_JOINT_ANGLE_LIMITS:
        return revolute && PhysicsJoint_As<b2RevoluteJoint>(joint)->IsLimitEnabled() ? 1.0f : 0.0f;
    case PHYSICS_JOINT_MAX_LENGTH:
        if (kind != PHYSICS_JOINT_ROPE)
            return 0.0f;
        return PhysicsJoint_ToPixels(this, PhysicsJoint_As<b2DistanceJoint>(joint)->GetMaxLength());
    case PHYSICS_JOINT_MAX_TORQUE:
        return kind == PHYSICS_JOINT_FRICTION ? maxTorque : 0.0f;
    case PHYSICS_JOINT_MAX_FORCE:
        return kind == PHYSICS_JOINT_FRICTION ? maxForce : 0.0f;
    default:
        return 0.0f;
    }
}

// Values that do not fit the kind are dropped, and so are writes to properties without a case
// here, such as the anchors and reactions. Lengths are taken in metres although GetValue returns
// pixels: with a scale of 0.1, a length written as 5 reads back as 50.
void CPhysicsJoint::SetValue(int32_t property, float value)
{
    const bool revolute = kind == PHYSICS_JOINT_REVOLUTE;
    switch (property) {
    case PHYSICS_JOINT_MOTOR_SPEED:
        PhysicsJoint_SetMotorSpeed(this, value);
        return;
    case PHYSICS_JOINT_MAX_MOTOR_TORQUE:
        if (PhysicsJoint_HasMotorTorque(kind))
            PhysicsJoint_SetMaxMotor(this, value);
        return;
    case PHYSICS_JOINT_MAX_MOTOR_FORCE:
        if (kind == PHYSICS_JOINT_PRISMATIC)
            PhysicsJoint_SetMaxMotor(this, value);
        return;
    case PHYSICS_JOINT_LENGTH:
        if (kind == PHYSICS_JOINT_DISTANCE)
            PhysicsJoint_SetLength(this, value);
        return;
    case PHYSICS_JOINT_DAMPING_RATIO:
        PhysicsJoint_SetSpring(this, &dampingRatio, value);
        return;
    case PHYSICS_JOINT_FREQUENCY:
        PhysicsJoint_SetSpring(this, &frequency, value);
        return;
    case PHYSICS_JOINT_LOWER_ANGLE_LIMIT:
        if (!revolute)
            return;
        // Stored in radians, as the library takes it: 90 degrees becomes about 1.571. GetValue
        // turns it back into degrees.
        lowerLimit = PhysicsJoint_Radians(value);
        PhysicsJoint_ApplyLimits(this);
        return;
    case PHYSICS_JOINT_UPPER_ANGLE_LIMIT:
        if (!revolute)
            return;
        upperLimit = PhysicsJoint_Radians(value);
        PhysicsJoint_ApplyLimits(this);
        return;
    case PHYSICS_JOINT_ANGLE_LIMITS:
        if (revolute)
            PhysicsJoint_As<b2RevoluteJoint>(joint)->EnableLimit(value > 0.5f);
        return;
    case PHYSICS_JOINT_MAX_LENGTH:
        if (kind == PHYSICS_JOINT_ROPE && Physics_LengthWithin(value))
            PhysicsJoint_As<b2DistanceJoint>(joint)->SetMaxLength(value);
        return;
    case PHYSICS_JOINT_MAX_TORQUE:
        if (kind != PHYSICS_JOINT_FRICTION)
            return;
        // The record keeps the value as asked, which is what GetValue returns; the joint gets what
        // Physics_MaxForce makes of it.
        maxTorque = value;
        PhysicsJoint_As<b2FrictionJoint>(joint)->SetMaxTorque(Physics_MaxForce(value));
        return;
    case PHYSICS_JOINT_MAX_FORCE:
        if (kind != PHYSICS_JOINT_FRICTION)
            return;
        maxForce = value;
        PhysicsJoint_As<b2FrictionJoint>(joint)->SetMaxForce(Physics_MaxForce(value));
        return;
    default:
        return;
    }
}

// Stiffness and damping are worked out from the bodies' masses at the time of the call. For two
// bodies of 2 kg the effective mass is 1, so a frequency of 1 Hz with a damping ratio of 0.5 gives
// a stiffness of about 39.5 and a damping of about 6.28, before Physics_NearestSpring. A frequency
// of 0 or less leaves both at 0, and what that means depends on the kind.
void PhysicsJoint_ApplySpring(CPhysicsJoint* record)
{
    b2Joint* joint = record->joint;
    const bool spring = record->frequency > 0.0f;
    float stiffness = 0.0f;
    float damping = 0.0f;
    switch (record->kind) {
    case PHYSICS_JOINT_DISTANCE: {
        if (spring) {
            b2LinearStiffness(stiffness, damping, record->frequency, record->dampingRatio, joint->GetBodyA(),
                              joint->GetBodyB());
            Physics_NearestSpring(&stiffness, &damping);
        }
        auto* distance = PhysicsJoint_As<b2DistanceJoint>(joint);
        distance->SetStiffness(stiffness);
        distance->SetDamping(damping);
        // Zero stiffness alone would let a distance joint slide freely between its limits, so a
        // joint without a spring is made rigid by closing them on its length.
        if (!spring) {
            PhysicsJoint_HoldLength(distance);
            return;
        }
        // A joint that was rigid until now still has both limits at its length, which would keep
        // the spring from moving at all.
        distance->SetMinLength(0.0f);
        distance->SetMaxLength(FLT_MAX);
        return;
    }
    case PHYSICS_JOINT_WHEEL:
        if (spring) {
            b2LinearStiffness(stiffness, damping, record->frequency, record->dampingRatio, joint->GetBodyA(),
                              joint->GetBodyB());
            Physics_NearestSpring(&stiffness, &damping);
        }
        // Zero here means no spring along the axis, not a rigid hold as for the distance joint.
        PhysicsJoint_As<b2WheelJoint>(joint)->SetStiffness(stiffness);
        PhysicsJoint_As<b2WheelJoint>(joint)->SetDamping(damping);
        return;
    case PHYSICS_JOINT_WELD:
        if (spring) {
            // The weld's spring resists turning, so it is derived from the bodies' rotational
            // inertia instead of their masses. With zero stiffness the library holds the angle
            // rigid.
            b2AngularStiffness(stiffness, damping, record->frequency, record->dampingRatio, joint->GetBodyA(),
                               joint->GetBodyB());
            Physics_NearestSpring(&stiffness, &damping);
        }
        PhysicsJoint_As<b2WeldJoint>(joint)->SetStiffness(stiffness);
        PhysicsJoint_As<b2WeldJoint>(joint)->SetDamping(damping);
        return;
    default:
        return;
    }
}
