// One record of the contact stack: the reports of one fixture pair within
// one update of the world.
#pragma once

#include <cstdint>

#include "Files/Physics/Box2D/Physics_Library.h"

constexpr int32_t PHYSICS_CONTACT_MANIFOLDS = 8;

// A report's world normal and its first two world points, in metres.
struct PhysicsWorldManifold {
    float normalX, normalY;
    float point0X, point0Y;
    float point1X, point1Y;
};

// Manifold i and world manifold i belong to the same report. A fixture is
// null once it has been removed.
struct PhysicsContact {
    int32_t manifoldCount;
    b2Fixture* fixtureA;
    b2Fixture* fixtureB;
    b2Manifold manifolds[PHYSICS_CONTACT_MANIFOLDS];
    PhysicsWorldManifold worldManifolds[PHYSICS_CONTACT_MANIFOLDS];
};
