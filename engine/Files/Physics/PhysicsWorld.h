// A room's physics world: a library world wrapped in a record that converts
// between the room's pixels and degrees and the library's metres and
// radians, steps the simulation once a frame in place of the ordinary
// movement, moves the instances after their bodies and turns the reported
// contacts into collision events. Units: pixels x scale = metres; image
// angle = -(body angle in degrees); all arithmetic in single precision.
#pragma once

#include <cstdint>

#include "Files/Physics/PhysicsContactStack.h"

class b2World;
class CInstance;
class CPhysicsDebugRender;
class CRunnerContactListener;
struct PhysicsContact;
struct CPhysicsObject;

constexpr int32_t PHYSICS_CATEGORIES = 32;
constexpr float PHYSICS_PI = 3.1415927f;

// A category slot: the object index that owns it (-1 free), and its bits.
// Slot i, once owned, has category bits 1 << i; slots are never released.
struct PhysicsCollisionCategory {
    int32_t owner;
    uint32_t categoryBits;
    uint32_t maskBits;
};

class CPhysicsWorld {
public:
    // Gravity (0, 10): 10 m/s^2 downward on screen; 10 iterations.
    CPhysicsWorld(float metresPerPixel, int32_t stepsPerSecond);
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // A world for a running copy of a room: the source's update speed,
    // iterations, scale and gravity, and nothing else of it.
    static CPhysicsWorld* CopySettings(const CPhysicsWorld& source);

    // Unconverted; a non-zero component wakes every dynamic body.
    void SetGravity(float x, float y);
    // The object's category slot (0 to 31), linked with the slots of its
    // collision-event partners; -1 when it has no collision event or no slot is left.
    int32_t AssignCollisionCategory(int32_t objectIndex);
    // The slot's bits; 0 and 0 for -1, so that the fixture collides with nothing.
    void GetCategoryBits(int32_t slot, uint32_t* category, uint32_t* mask) const;
    // Draws the world through the debug renderer: script bits 1 shapes,
    // 2 joints, 4 centres of mass, 8 bounding boxes, 64 broad-phase pairs.
    void DrawDebug(int32_t scriptFlags);

    PhysicsContactStack contactStack;
    // The contact whose collision events are being dispatched; null otherwise.
    PhysicsContact* currentContact = nullptr;
    b2World* world = nullptr;
    CPhysicsDebugRender* debugRender = nullptr;
    CRunnerContactListener* contactListener = nullptr;
    int32_t updateSpeed;  // steps per second
    int32_t iterations = 10;  // velocity and position iterations per step
    float scale;  // metres per pixel
    bool paused = false;
    PhysicsCollisionCategory categories[PHYSICS_CATEGORIES];

private:
    void Init();
};

// The world's part of the frame, in place of the ordinary movement: paths,
// the removal of bodies of deleted instances, update speed / frame rate
// steps of 1 / update speed seconds (the last shortened), instances
// following their bodies, and the collision events of the contacts.
void PhysicsWorldUpdate(CPhysicsWorld* world, int32_t frameRate, bool paths);

// The contact being dispatched, asked by one of its instances: the points
// of all its manifolds, numbered across them; a point in pixels, a normal
// unconverted. Outside the dispatch, or for another instance, 0 and false.
int32_t CPhysicsWorld_GetCollisionPointCount(const CPhysicsWorld* world, const CInstance* instance);
bool CPhysicsWorld_GetCollisionPoint(const CPhysicsWorld* world, const CInstance* instance, int32_t n, float* x,
                                     float* y);
bool CPhysicsWorld_GetCollisionNormal(const CPhysicsWorld* world, const CInstance* instance, int32_t n, float* x,
                                      float* y);

// The library destroys the record's body with its fixtures, contacts and
// joints; the caller clears the instance's pointer and does not use the record again.
void CPhysicsWorld_DestroyBody(CPhysicsWorld* world, CPhysicsObject* object);
