// An instance's body in its room's world (the instance's physics pointer);
// the body's user data is the instance.
#pragma once

#include <cstdint>

class b2Body;

struct CPhysicsObject {
    b2Body* body = nullptr;
    // Pixels: where the instance sits relative to the body origin before rotation.
    float offsetX = 0.0f, offsetY = 0.0f;
    // Metres: the body position before the latest step.
    float previousX = 0.0f, previousY = 0.0f;
    // The collision-category slot given when the body was made, or -1.
    int32_t categorySlot = -1;
};

// Frees a record whose body is gone, with what it owns.
void CPhysicsObject_Free(CPhysicsObject* object);
// Moves the body to (x, y) metres keeping its angle, and wakes it.
void CPhysicsObject_SetPosition(CPhysicsObject* object, float x, float y);
// In the current draw colour, scaled by factor (1 / scale): the body's
// circles (around the body position) and polygons, then its joints.
void CPhysicsObject_DrawDebug(const CPhysicsObject* object, float factor);
// Revolute joints as a cross at anchor A, prismatic joints as a line from
// anchor A to the body, distance joints between the anchors, pulleys from
// the body's anchor to its ground anchor and between the ground anchors.
void CPhysicsObject_DrawJoints(const CPhysicsObject* object, float factor);
