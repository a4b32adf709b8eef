// Fixture templates: numbered records of a shape, material values and body
// settings that script code fills and binds to instances. They live for the
// whole run, independently of rooms; the library copies the shape into each
// fixture made from a template, so later changes leave bound bodies alone.
#pragma once

#include <cstdint>

#include "Files/Physics/Box2D/Physics_Library.h"

class CInstance;

struct CPhysicsFixture {
    CPhysicsFixture();
    ~CPhysicsFixture();
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    // Each setter first discards the current shape and points. Metres.
    void SetCircleShape(float radius);
    // A box has no point array, so points cannot be added to it.
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool loop);
    // Polygons take at most 8 points, each keeping the shape convex and
    // clockwise on screen (a refused point stays stored); chains any number.
    bool AddPoint(float x, float y);
    // Makes the polygon or chain from the stored points, at every bind; false
    // when the points make no shape the library takes.
    bool FinaliseShape(const CInstance* instance);

    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool awake = true;
    int32_t pointCount = 0;
    int32_t pointCapacity = 0;
    b2Vec2* points = nullptr;
    bool kinematic = false;
    bool chainLoop = false;
    int32_t id = 0;
    // Friction 0.2 and no shape at creation; its shape is `shape`. The
    // library filter gives only the group index: the 32-bit bits below are
    // replaced at every bind.
    b2FixtureDef definition;
    b2Shape* shape = nullptr;  // owned
    uint32_t categoryBits = 1;
    uint32_t maskBits = 0xFFFF;

private:
    void ClearShape();
    void AllocatePoints(int32_t capacity);
    bool AddPolygonPoint(b2Vec2 point);
};

// A new template with the next id (the first is 1; ids are never reused).
CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
// False when no template has the id.
bool PhysicsFixture_Delete(int32_t id);
// Destroys every template, at program exit; the ids go on counting.
void PhysicsFixture_FreeAll();

// Moves the shape in place by v (metres); a polygon keeps its centroid.
void PhysicsShape_Translate(b2Shape* shape, b2Vec2 v);
