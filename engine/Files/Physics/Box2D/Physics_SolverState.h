// What the solver carries from one step into the next, and what the library
// keeps without a setter: the impulses of each joint and contact, the
// directions a joint's reaction is read along, and a static body's velocity.
#pragma once

#include <unordered_set>
#include <vector>

#include "Files/Physics/Box2D/Physics_Library.h"

// A joint just made: its impulses and the directions its reaction force
// and torque are read along, which the library sets only when it first
// solves the joint, are 0. So a joint not yet solved carries nothing and
// reads a reaction of 0.
void Physics_ClearJointState(b2Joint* joint);

// The impulses the solver starts the next step with: none, as in the
// library's own first step. The joint's, and each point's of the contact.
void Physics_DropJointImpulses(b2Joint* joint);
void Physics_DropContactImpulses(b2Contact* contact);

// Islands whose joints and contacts start the next step without their
// impulses: the bodies the solver meets together through joints and
// touching contacts, as the library gathers them. A static body leads
// nowhere, and is no island of its own: each of its joints and contacts
// belongs to the island of the body at its other end. An island is dropped
// once in a pass, however many of its bodies call for it;
// Physics_ClearIslands starts the next pass.
struct PhysicsIslands {
    std::unordered_set<const b2Body*> dropped;
    std::vector<b2Body*> stack;
};
void Physics_DropIsland(PhysicsIslands* islands, b2Body* seed);
void Physics_ClearIslands(PhysicsIslands* islands);

// A static body's velocity, which the library's setters leave alone and
// only a change of its type (which destroys its contacts) clears: 0.
void Physics_StopStaticBody(b2Body* body);
