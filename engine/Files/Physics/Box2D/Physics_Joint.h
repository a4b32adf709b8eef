// Joints through the library layer: each value the library's joint
// assertions would reject is replaced by the nearest value the library
// takes, and reported (Physics_Assert.h) where the library would assert;
// what has no such value is not made.
#pragma once

#include "Files/Physics/Box2D/Physics_JointLinks.h"
#include "Files/Physics/Box2D/Physics_Library.h"

// The links the joint's user data names; null for a joint made without them.
inline PhysicsJointLinks* Physics_JointLinks(b2Joint* joint)
{
    return reinterpret_cast<PhysicsJointLinks*>(joint->GetUserData().pointer);
}

// A joint not yet solved carries no impulse and reads a reaction of 0.
// Null, after the report, when both bodies are the same, for a gear whose
// joints do not each have a dynamic second body, for anchors (a pulley's
// ground anchors too) or a weld's reference angle beyond the layer's limit
// (Physics_Library.h), and for a joint its solver cannot take. A motor's
// maximum is held (Physics_SetMaxMotor).
b2Joint* Physics_CreateJoint(b2World* world, const b2JointDef& definition);
// A joint's two bodies as its solver meets them, read once for the
// judgments below: their masses, with `changedMass` standing for that of
// `changed` (null, and no mass given: every body as it is), the anchors in
// the world and each anchor's lever arm squared from its body's centre of
// mass.
struct PhysicsJointFrame {
    const b2Body* changed;
    PhysicsBodyMass changedMass;
    PhysicsBodyMass mass[2];
    b2Vec2 anchor[2];
    float armSquared[2];
};
PhysicsJointFrame Physics_JointFrame(b2Joint* joint, const b2Body* changed, const PhysicsBodyMass& mass);
PhysicsJointFrame Physics_JointFrame(b2Joint* joint);
// Whether the sums the joint's solver inverts, from the bodies' inverse
// masses and inertias and the anchors' lever arms (a gear's and a pulley's
// with the ratio squared), and their inverses, stay within range.
bool Physics_JointSolvable(b2Joint* joint, const PhysicsJointFrame& frame);
// A joint just made from its definition: its anchors (a pulley's ground
// anchors too) and a weld's reference angle within the layer's limit, and a
// solver that takes it (Physics_JointSolvable); else reported: false. Its
// motor's maximum is then held (Physics_HoldMaxMotor).
bool Physics_JointTaken(b2Joint* joint);
// A motor's maximum torque (revolute, wheel) or force (prismatic) as the
// library holds it, 0 for other kinds.
float Physics_MaxMotor(const b2Joint* joint);
// The same as the definition gives it.
float Physics_DefinitionMaxMotor(const b2JointDef& definition);
// The library gets the maximum held to what the joint's bodies take: one
// whose impulse over a second would change a velocity of either body past
// the layer's limit (as Physics_CheckForce judges a force) becomes the
// largest that does not, with its sign. Other kinds: nothing.
void Physics_SetMaxMotor(b2Joint* joint, float max);
// The maximum the library holds, held so, with the bodies as the frame has
// them (a joint just made from its definition).
void Physics_HoldMaxMotor(b2Joint* joint, const PhysicsJointFrame& frame);
// Whether the impulses the joint's solver carries into its next step, and
// applies at the step's start, change a velocity of `changed` within the
// limit with `mass` as its mass.
bool Physics_ImpulseTakesMass(b2Joint* joint, const b2Body* changed, const PhysicsBodyMass& mass);
// The same for every dynamic body the joint's impulses reach, as they are.
bool Physics_CarriedImpulseTaken(b2Joint* joint);
// Limits with lower above upper: the library gets upper raised to lower (a
// NaN limit counts as 0). Physics_OrderLimits reports them first, as the
// library's setters would; a definition takes them without a report.
void Physics_NearestLimits(float* lower, float* upper);
void Physics_OrderLimits(float* lower, float* upper);
// A maximum force or torque: NaN and negative values become 0, an infinity
// the largest float. Physics_MaxForce reports them first, as the library's
// setters would; a definition takes them without a report.
float Physics_NearestMaxForce(float value);
float Physics_MaxForce(float value);
// A spring's stiffness and damping as the library takes them, each
// reported where it is not: a stiffness beyond the layer's limit becomes
// the limit of its sign, a NaN 0; a damping above the limit the limit, a
// negative one or a NaN 0.
void Physics_NearestSpring(float* stiffness, float* damping);
// A length (metres) within the layer's limit; else reported: false.
bool Physics_LengthWithin(float metres);
// The largest gear or pulley ratio: the solver squares it into the mass it
// divides by, which must stay within the layer's limit.
constexpr float PHYSICS_MAX_RATIO = 1e9f;
// A gear ratio must be finite and not 0, and at most PHYSICS_MAX_RATIO
// either way, which a larger one (an infinity too) becomes, reported once.
// False, after the report, for 0 or NaN.
bool Physics_GearRatio(float* ratio);
// A pulley ratio must be finite and above the library's epsilon; smaller
// ratios become the smallest it takes, larger ones than PHYSICS_MAX_RATIO
// (an infinity too) that. False, after the report, for 0 or NaN.
bool Physics_PulleyRatio(float* ratio);
