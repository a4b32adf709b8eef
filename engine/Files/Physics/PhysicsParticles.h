// A physics world's particles as script code sees them: the system with a
// script category per particle, the table of groups made by script (a null
// slot is free) and the pending group definition with the shape it owns.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Physics/PhysicsParticleSystem.h"

class CPhysicsWorld;

// The shape a pending group is filled from.
enum class PhysicsPendingShape : int32_t { None, Circle, Box, Polygon };

struct PhysicsWorldParticles {
    PhysicsParticleSystem system;
    std::vector<PhysicsParticleGroup*> groups;
    PhysicsParticleGroupDef pending;
    PhysicsPendingShape shapeKind = PhysicsPendingShape::None;
    b2CircleShape circle;
    b2PolygonShape box;
    // A polygon's points as added, set as `polygon` when the group is made.
    b2Vec2 points[b2_maxPolygonVertices];
    b2PolygonShape polygon;
    int32_t pointCount = 0;
};

// A script colour (red in the low byte) and alpha 0..1 as colour bytes:
// alpha int(alpha x 255), held to 0..255.
PhysicsParticleColour PhysicsParticles_Colour(uint32_t colour, float alpha);

// The world's particles, made empty with the world.
PhysicsWorldParticles* PhysicsParticles_Create();
// Destroys the groups and particles, without listener, and the record.
void PhysicsParticles_Free(CPhysicsWorld* world);
// The particles' step after a library step of dt seconds.
void PhysicsParticles_Step(CPhysicsWorld* world, float dt);
// The group a script number names, or null.
PhysicsParticleGroup* PhysicsParticles_Group(const CPhysicsWorld* world, int32_t group);

// Draws the world's particles through its debug renderer, after the shapes:
// in their colours, or all in the current colour when none has one.
void PhysicsParticles_DrawDebug(CPhysicsWorld* world);
