// What the layer keeps beside each joint it is given to judge: the maximum
// of its motor as the game set it, and the gear joints that drive it. A
// joint's user data names its links; whoever keeps a record of the joint
// makes the links part of it.
#pragma once

#include <cstdint>

class b2Joint;
struct PhysicsJointLinks;

// A place in a driven joint's list of gears: the gear and which of its two
// driven joints the link belongs to (a gear may drive one joint twice).
struct PhysicsGearLink {
    PhysicsJointLinks* gear = nullptr;
    int32_t slot = 0;
};

// A gear joint's part of its links: the links of the two joints it drives,
// and its neighbours in each one's list of gears. Only gears carry one,
// which keeps every other joint's links small.
struct PhysicsGearPart {
    PhysicsJointLinks* driven[2] = {nullptr, nullptr};
    PhysicsGearLink prev[2];
    PhysicsGearLink next[2];
};

struct PhysicsJointLinks {
    b2Joint* joint = nullptr;  // owned through the world
    // Revolute and wheel joints: the maximum motor torque as set; prismatic
    // joints: the maximum motor force. The library holds what the bodies
    // take, held again from this after each mass change.
    float maxMotor = 0.0f;
    // Revolute and prismatic joints: the first of the gear joints that drive it.
    PhysicsGearLink gears;
    // Gear joints: their part, owned; null for other kinds.
    PhysicsGearPart* gearPart = nullptr;
};
