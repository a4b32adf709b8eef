// Joints between the bodies of two instances, numbered in a registry that
// lives for the whole run: script code reads and changes their values,
// switches their motors and deletes them by number.
#pragma once

#include <cstdint>

#include "Files/Physics/Box2D/Physics_JointLinks.h"

class b2Joint;
struct b2JointDef;
class CPhysicsWorld;

constexpr int32_t PHYSICS_JOINT_BUCKETS = 512;

// The library's joint type numbers; a rope is a distance joint underneath.
enum PhysicsJointKind : int32_t {
    PHYSICS_JOINT_REVOLUTE = 1,
    PHYSICS_JOINT_PRISMATIC = 2,
    PHYSICS_JOINT_DISTANCE = 3,
    PHYSICS_JOINT_PULLEY = 4,
    PHYSICS_JOINT_GEAR = 6,
    PHYSICS_JOINT_WHEEL = 7,
    PHYSICS_JOINT_WELD = 8,
    PHYSICS_JOINT_FRICTION = 9,
    PHYSICS_JOINT_ROPE = 10,
};

// The values script code reads and writes; lengths and anchors in pixels,
// limits in degrees, the rest as the library keeps them.
enum PhysicsJointProperty : int32_t {
    PHYSICS_JOINT_ANCHOR_A_X = 0,
    PHYSICS_JOINT_ANCHOR_A_Y = 1,
    PHYSICS_JOINT_ANCHOR_B_X = 2,
    PHYSICS_JOINT_ANCHOR_B_Y = 3,
    PHYSICS_JOINT_REACTION_FORCE_X = 4,
    PHYSICS_JOINT_REACTION_FORCE_Y = 5,
    PHYSICS_JOINT_REACTION_TORQUE = 6,
    PHYSICS_JOINT_MOTOR_SPEED = 7,
    PHYSICS_JOINT_ANGLE = 8,
    PHYSICS_JOINT_MOTOR_TORQUE = 9,
    PHYSICS_JOINT_MAX_MOTOR_TORQUE = 10,
    PHYSICS_JOINT_TRANSLATION = 11,
    PHYSICS_JOINT_SPEED = 12,
    PHYSICS_JOINT_MOTOR_FORCE = 13,
    PHYSICS_JOINT_MAX_MOTOR_FORCE = 14,
    PHYSICS_JOINT_LENGTH = 15,
    PHYSICS_JOINT_LENGTH_B = 16,
    PHYSICS_JOINT_DAMPING_RATIO = 17,
    PHYSICS_JOINT_FREQUENCY = 18,
    PHYSICS_JOINT_LOWER_ANGLE_LIMIT = 19,
    PHYSICS_JOINT_UPPER_ANGLE_LIMIT = 20,
    PHYSICS_JOINT_ANGLE_LIMITS = 21,
    PHYSICS_JOINT_MAX_LENGTH = 22,
    PHYSICS_JOINT_MAX_TORQUE = 23,
    PHYSICS_JOINT_MAX_FORCE = 24,
};

// The links the library layer keeps of the joint (its joint, motor maximum
// and gears) come first: the joint's user data names them.
struct CPhysicsJoint : PhysicsJointLinks {
    // Revolute, prismatic and wheel joints wake both bodies and switch their
    // motor; other kinds do nothing.
    void EnableMotor(bool flag);
    // 0, and nothing written, for a property the kind lacks. Pixels and
    // reactions follow the current room's world, motor torque and force the
    // update speed of the joint's own world.
    float GetValue(int32_t property) const;
    void SetValue(int32_t property, float value);

    CPhysicsWorld* world = nullptr;  // the world the joint was made in
    int32_t id = 0;
    int32_t kind = 0;
    // Distance, wheel and weld joints: the spring as set, in Hz, and its
    // damping ratio; the library holds them as stiffness and damping.
    float frequency = 0.0f;
    float dampingRatio = 0.0f;
    // Revolute joints: the angle limits as set (radians), also where the
    // library holds the nearest pair it takes.
    float lowerLimit = 0.0f;
    float upperLimit = 0.0f;
    // Friction joints: the maxima as set, also where the library holds 0.
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
    // The registry's chain through the record's bucket.
    CPhysicsJoint* bucketPrev = nullptr;
    CPhysicsJoint* bucketNext = nullptr;
};

// The library makes the joint in the world; the record gets the next number
// (the first is 1; numbers are never reused), enters the registry and
// becomes the joint's user data; a gear joint's record joins the lists of
// gears of the two joints it drives. Null when the library layer refuses
// the definition.
CPhysicsJoint* PhysicsJoint_Register(CPhysicsWorld* world, const b2JointDef& definition);
CPhysicsJoint* PhysicsJoint_Find(int32_t id);
// The joint's record, from its user data; null for a joint made without one.
CPhysicsJoint* PhysicsJoint_FindByJoint(b2Joint* joint);
// False when no record has the number. Otherwise the record goes and the
// joint is destroyed in the world that holds it, after the gear joints that
// drive it (the library would leave them pointing at it).
bool PhysicsJoint_Delete(int32_t id);
// Whether the library joint is a rope: a distance joint whose record
// CPhysicsWorld::CreateRopeJoint made.
bool PhysicsJoint_IsRope(b2Joint* joint);
// The spring of a distance, wheel or weld joint from its frequency and
// damping ratio: none at a frequency of 0 or less; a distance joint is then
// held at its length, and with a spring its limits open so that it swings
// about it.
void PhysicsJoint_ApplySpring(CPhysicsJoint* record);
