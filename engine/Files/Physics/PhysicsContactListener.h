// Receives the library's contact callbacks during a step and pushes the
// contacts onto the world's contact stack; nothing reaches script code here.
#pragma once

#include "Files/Physics/Box2D/Physics_Library.h"

class CPhysicsWorld;

class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* owner) : world(owner) { }

    // Sensor contacts report once, when they begin.
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact*) override { }
    // A restitution the solver cannot take is held (Physics_HoldRestitution).
    void PreSolve(b2Contact* contact, const b2Manifold*) override;
    // Touching contacts report after every step that solved them.
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    CPhysicsWorld* world;
};
