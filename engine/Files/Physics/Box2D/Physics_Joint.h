// Joints through the library layer: each value the library's joint
// assertions would reject is replaced by the nearest value the library
// takes, and reported (Physics_Assert.h) where the library would assert;
// what has no such value is not made.
#pragma once

#include "Files/Physics/Box2D/Physics_Library.h"

// Null, after the report, when both bodies are the same, or for a gear
// whose joints do not each have a dynamic second body.
b2Joint* Physics_CreateJoint(b2World* world, const b2JointDef& definition);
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
// A gear ratio must be finite and not 0; an infinity becomes the largest
// float of its sign. False, after the report, for 0 or NaN.
bool Physics_GearRatio(float* ratio);
// A pulley ratio must be finite and above the library's epsilon; smaller
// ratios become the smallest it takes, an infinity the largest float.
// False, after the report, for 0 or NaN.
bool Physics_PulleyRatio(float* ratio);
