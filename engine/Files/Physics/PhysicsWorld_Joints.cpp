// Joints made between the bodies of two instances, and deleted by number.
#include "Files/Physics/Box2D/Physics_Joint.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"

namespace {

// Takes a position in room units, as the Create methods receive it.
b2Vec2 PhysicsJoint_Metres(const CPhysicsWorld* world, float x, float y)
{
    return {x * world->scale, y * world->scale};
}

// For example, 90 degrees gives about 1.5708.
float PhysicsJoint_DegreesToRadians(float degrees)
{
    return degrees * PHYSICS_PI / 180.0f;
}

// Both records hold a body of this world; the library cannot join bodies of
// two worlds.
bool PhysicsJoint_Bodies(const CPhysicsWorld* world, const CPhysicsObject* a, const CPhysicsObject* b)
{
    // The null tests come first because the later ones read through the pointers. Each Create
    // method calls this before it touches a body.
    return a && b && a->body && b->body && a->body->GetWorld() == world->world && b->body->GetWorld() == world->world;
}

// The library does not solve sleeping bodies, so a new joint between two of them would have no
// effect until something woke them. Both records must have passed PhysicsJoint_Bodies.
void PhysicsJoint_WakeBodies(CPhysicsObject* a, CPhysicsObject* b)
{
    a->body->SetAwake(true);
    b->body->SetAwake(true);
}

// A gear drives revolute and prismatic joints only.
bool PhysicsJoint_Geared(const CPhysicsJoint* joint)
{
    // Null gives false, so CreateGearJoint can pass its arguments here before it reads their
    // world.
    return joint && (joint->kind == PHYSICS_JOINT_REVOLUTE || joint->kind == PHYSICS_JOINT_PRISMATIC);
}

// Turns a failed registration into the -1 that the Create methods return for every failure.
int32_t PhysicsJoint_Number(const CPhysicsJoint* record)
{
    return record ? record->id : -1;
}

// A joint with a spring keeps its frequency and damping ratio beside it.
int32_t PhysicsJoint_WithSpring(CPhysicsJoint* record, float frequency, float dampingRatio)
{
    if (!record)
        return -1;
    // Stored before the call below, which is given only the record and so has to find the values
    // there.
    record->frequency = frequency;
    record->dampingRatio = dampingRatio;
    PhysicsJoint_ApplySpring(record);
    return record->id;
}

}  // namespace

// The other Create methods follow the same path: check the bodies, wake them, fill a definition
// with lengths in metres, register it, and return the record's number or -1.
int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                                           bool collide)
{
    if (!PhysicsJoint_Bodies(this, a, b))
        return -1;
    PhysicsJoint_WakeBodies(a, b);
    b2DistanceJointDef def;
    // Held at the anchors' distance: minimum and maximum length alike.
    def.Initialize(a->body, b->body, PhysicsJoint_Metres(this, x1, y1), PhysicsJoint_Metres(this, x2, y2));
    // Set after Initialize, like the other options in these methods, as Initialize fills in the
    // bodies and anchors.
    def.collideConnected = collide;
    return PhysicsJoint_Number(PhysicsJoint_Register(this, def));
}

// A distance joint free between the library's slop and the maximum length.
int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                                       float maxLength, bool collide)
{
    if (!PhysicsJoint_Bodies(this, a, b))
        return -1;
    PhysicsJoint_WakeBodies(a, b);
    b2DistanceJointDef def;
    def.bodyA = a->body;
    def.bodyB = b->body;
    // Filled in by hand, since Initialize would fix the length at the anchors' present distance.
    // The definition wants anchors in each body's own frame, so the room positions are converted.
    def.localAnchorA = a->body->GetLocalPoint(PhysicsJoint_Metres(this, x1, y1));
    def.localAnchorB = b->body->GetLocalPoint(PhysicsJoint_Metres(this, x2, y2));
    // At a scale of 0.1 a rope of 200 room units may stretch to 20 metres.
    def.maxLength = maxLength * scale;
    // This rest length exerts no pull, because the definition's stiffness stays at its default of
    // zero; only the minimum and maximum act.
    def.length = def.maxLength;
    def.minLength = b2_linearSlop;
    def.collideConnected = collide;
    CPhysicsJoint* record = PhysicsJoint_Register(this, def);
    if (!record)
        return -1;
    // Registered from a distance definition, so the library sees no difference between the two.
    // The kind on the record is the only mark of a rope, and PhysicsJoint_IsRope depends on it.
    record->kind = PHYSICS_JOINT_ROPE;
    return record->id;
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lowerAngle,
                                           float upperAngle, bool limit, float maxMotorTorque, float motorSpeed,
                                           bool motor, bool collide)
{
    if (!PhysicsJoint_Bodies(this, a, b))
        return -1;
    PhysicsJoint_WakeBodies(a, b);
    b2RevoluteJointDef def;
    def.Initialize(a->body, b->body, PhysicsJoint_Metres(this, x, y));
    def.enableLimit = limit;
    // Kept in locals because the call below may change the definition's copies, while the record
    // stores the limits as the caller gave them.
    const float lower = PhysicsJoint_DegreesToRadians(lowerAngle);
    const float upper = PhysicsJoint_DegreesToRadians(upperAngle);
    def.lowerAngle = lower;
    def.upperAngle = upper;
    // Adjusts the pair in place, so it must run after both are set and before the definition is
    // registered.
    Physics_NearestLimits(&def.lowerAngle, &def.upperAngle);
    def.enableMotor = motor;
    def.motorSpeed = motorSpeed;
    def.maxMotorTorque = maxMotorTorque;
    def.collideConnected = collide;
    CPhysicsJoint* record = PhysicsJoint_Register(this, def);
    if (!record)
        return -1;
    // The requested angles in radians, which may differ from those the library was given.
    record->lowerLimit = lower;
    record->upperLimit = upper;
    return record->id;
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                            float axisY, float lowerTranslation, float upperTranslation, bool limit,
                                            float maxMotorForce, float motorSpeed, bool motor, bool collide)
{
    if (!PhysicsJoint_Bodies(this, a, b))
        return -1;
    PhysicsJoint_WakeBodies(a, b);
    b2PrismaticJointDef def;
    // The axis is a direction, so unlike the anchor it is not scaled.
    def.Initialize(a->body, b->body, PhysicsJoint_Metres(this, x, y), b2Vec2(axisX, axisY));
    def.enableLimit = limit;
    // Translations are lengths and go to metres: at a scale of 0.1, limits of -50 and 50 become -5
    // and 5.
    def.lowerTranslation = lowerTranslation * scale;
    def.upperTranslation = upperTranslation * scale;
    Physics_NearestLimits(&def.lowerTranslation, &def.upperTranslation);
    def.enableMotor = motor;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.collideConnected = collide;
    return PhysicsJoint_Number(PhysicsJoint_Register(this, def));
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundX1, float groundY1,
                                         float groundX2, float groundY2, float localX1, float localY1, float localX2,
                                         float localY2, float ratio, bool collide)
{
    if (!PhysicsJoint_Bodies(this, a, b))
        return -1;
    PhysicsJoint_WakeBodies(a, b);
    // Takes the ratio by address, so the value used below may differ from the argument. When it
    // refuses, no joint is made, though both bodies are already awake.
    if (!Physics_PulleyRatio(&ratio))
        return -1;
    b2PulleyJointDef def;
    // Initialize wants world positions throughout. The ground anchors are room positions turned
    // into metres, while the other two are points in each body's own frame, passed on unscaled.
    def.Initialize(a->body, b->body, PhysicsJoint_Metres(this, groundX1, groundY1),
                   PhysicsJoint_Metres(this, groundX2, groundY2), a->body->GetWorldPoint(b2Vec2(localX1, localY1)),
                   b->body->GetWorldPoint(b2Vec2(localX2, localY2)), ratio);
    def.collideConnected = collide;
    return PhysicsJoint_Number(PhysicsJoint_Register(this, def));
}

int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                        float axisY, bool motor, float maxMotorTorque, float motorSpeed,
                                        float frequency, float dampingRatio, bool collide)
{
    if (!PhysicsJoint_Bodies(this, a, b))
        return -1;
    PhysicsJoint_WakeBodies(a, b);
    b2WheelJointDef def;
    def.Initialize(a->body, b->body, PhysicsJoint_Metres(this, x, y), b2Vec2(axisX, axisY));
    def.enableMotor = motor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.collideConnected = collide;
    // The spring is applied through the record once the joint exists, not through the definition.
    // A failed registration comes back as -1.
    return PhysicsJoint_WithSpring(PhysicsJoint_Register(this, def), frequency, dampingRatio);
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1,
                                       CPhysicsJoint* joint2, float ratio)
{
    // Has to come before the line that reads joint1->world and joint2->world, as either joint may
    // be null.
    if (!PhysicsJoint_Geared(joint1) || !PhysicsJoint_Geared(joint2))
        return -1;
    // Both driven joints must belong to this world too, not just the two bodies.
    if (!PhysicsJoint_Bodies(this, a, b) || joint1->world != this || joint2->world != this)
        return -1;
    PhysicsJoint_WakeBodies(a, b);
    if (!Physics_GearRatio(&ratio))
        return -1;
    b2GearJointDef def;
    def.bodyA = a->body;
    def.bodyB = b->body;
    // The library joint keeps pointers to both of these, so the gear has to be destroyed before
    // either of them.
    def.joint1 = joint1->joint;
    def.joint2 = joint2->joint;
    def.ratio = ratio;
    // Fixed here, since this method has no collide argument: the two bodies do not collide with
    // each other while geared.
    def.collideConnected = false;
    return PhysicsJoint_Number(PhysicsJoint_Register(this, def));
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceAngle,
                                       float frequency, float dampingRatio, bool collide)
{
    if (!PhysicsJoint_Bodies(this, a, b))
        return -1;
    PhysicsJoint_WakeBodies(a, b);
    b2WeldJointDef def;
    def.Initialize(a->body, b->body, PhysicsJoint_Metres(this, x, y));
    // Must follow Initialize, which sets this from the bodies' present angles. The sign flips
    // between the caller's angles and the library's: 90 degrees becomes about -1.5708.
    def.referenceAngle = -PhysicsJoint_DegreesToRadians(referenceAngle);
    def.collideConnected = collide;
    return PhysicsJoint_WithSpring(PhysicsJoint_Register(this, def), frequency, dampingRatio);
}

int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                                           float maxTorque, bool collide)
{
    if (!PhysicsJoint_Bodies(this, a, b))
        return -1;
    PhysicsJoint_WakeBodies(a, b);
    b2FrictionJointDef def;
    def.Initialize(a->body, b->body, PhysicsJoint_Metres(this, x, y));
    // The library gets the adjusted force and torque, while the record below keeps the ones asked
    // for.
    def.maxForce = Physics_NearestMaxForce(maxForce);
    def.maxTorque = Physics_NearestMaxForce(maxTorque);
    def.collideConnected = collide;
    CPhysicsJoint* record = PhysicsJoint_Register(this, def);
    if (!record)
        return -1;
    record->maxForce = maxForce;
    record->maxTorque = maxTorque;
    return record->id;
}

// The library reports ropes and distance joints as the same type, so the answer comes from the
// record. A joint with no record is not a rope.
bool PhysicsJoint_IsRope(b2Joint* joint)
{
    const CPhysicsJoint* record = PhysicsJoint_FindByJoint(joint);
    return record && record->kind == PHYSICS_JOINT_ROPE;
}

// Takes a number that a Create method returned and passes back the registry's answer.
bool CPhysicsWorld::DeleteJoint(int32_t id)
{
    return PhysicsJoint_Delete(id);
}
