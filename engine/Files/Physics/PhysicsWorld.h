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
class IBuffer;
class CPhysicsDebugRender;
class CRunnerContactListener;
struct PhysicsContact;
struct CPhysicsFixture;
struct CPhysicsJoint;
struct CPhysicsObject;
struct PhysicsWorldParticles;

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

    // Unconverted; a component beyond the library layer's limit is reported
    // and changes nothing; a non-zero component wakes every dynamic body.
    void SetGravity(float x, float y);
    // The object's category slot (0 to 31), linked with the slots of its
    // collision-event partners; -1 when it has no collision event or no slot is left.
    int32_t AssignCollisionCategory(int32_t objectIndex);
    // The slot's bits; 0 and 0 for -1, so that the fixture collides with nothing.
    void GetCategoryBits(int32_t slot, uint32_t* category, uint32_t* mask) const;
    // Joints between the bodies of two physics records of this world (body A
    // from the first), each waking both bodies first; the new joint's number,
    // or -1 when none is made (a missing body, a body of another world, a body
    // joined to itself, a ratio of 0). Positions and lengths in pixels, angles
    // in degrees; axes, forces, torques, speeds, frequencies and ratios as the
    // library takes them.
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                                bool collide);
    int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                            float maxLength, bool collide);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lowerAngle,
                                float upperAngle, bool limit, float maxMotorTorque, float motorSpeed, bool motor,
                                bool collide);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                                 float lowerTranslation, float upperTranslation, bool limit, float maxMotorForce,
                                 float motorSpeed, bool motor, bool collide);
    // Local anchors in metres in each body's frame.
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundX1, float groundY1, float groundX2,
                              float groundY2, float localX1, float localY1, float localX2, float localY2, float ratio,
                              bool collide);
    int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                             bool motor, float maxMotorTorque, float motorSpeed, float frequency, float dampingRatio,
                             bool collide);
    // -1 also unless both joints are revolute or prismatic joints of this world.
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1, CPhysicsJoint* joint2,
                            float ratio);
    int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceAngle,
                            float frequency, float dampingRatio, bool collide);
    int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce, float maxTorque,
                                bool collide);
    // False when no joint has the number.
    bool DeleteJoint(int32_t id);
    // Binds a library fixture made from the template to the instance's body,
    // making the body on the first bind; the fixture's per-body id, or -1
    // when the template has no shape the library takes. Offsets in pixels:
    // with offsetBody the body sits away from the instance, else the shape
    // moves on the body.
    int32_t BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY, bool offsetBody);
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
    // The slots as the fixtures' filters last took them: while the slots
    // are unchanged every fixture of the world already holds its slot's bits.
    PhysicsCollisionCategory filteredCategories[PHYSICS_CATEGORIES];
    PhysicsWorldParticles* particles = nullptr;

    // The particles, in pixels and degrees unless told; particle and group
    // numbers that name nothing are ignored (queries give 0).
    // Colour bytes from the 24-bit colour and int(alpha x 255); the index.
    int32_t CreateParticle(uint32_t flags, float x, float y, float xVelocity, float yVelocity, uint32_t colour,
                           float alpha, int32_t category);
    // Marked now, gone at the next step, the later indices moving down.
    void DeleteParticle(int32_t index);
    void DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
    void DeleteParticlesInCircle(float x, float y, float radius);
    // points: x, y pairs; the first 8 are used, fewer than 3 delete nothing.
    void DeleteParticlesInPolygon(const float* points, int32_t count);
    void SetParticleFlags(int32_t index, uint32_t flags);
    // Category 0: every particle.
    void SetCategoryFlags(int32_t category, uint32_t flags);
    void SetGroupFlags(int32_t group, uint32_t flags);
    uint32_t GetGroupFlags(int32_t group) const;
    // The pending group: its definition, then its shape, then the group.
    void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float xVelocity,
                            float yVelocity, float angularVelocity, uint32_t colour, float alpha, float strength,
                            int32_t category);
    void SetParticleGroupCircle(float radius);
    // A half extent of 0 is taken as 1.
    void SetParticleGroupBox(float halfWidth, float halfHeight);
    void SetParticleGroupPolygon();
    // Up to 8 points.
    void AddParticleGroupPoint(float x, float y);
    // The group's slot in the table, which grows to (count x 3 + 3) / 2 when full.
    int32_t EndParticleGroup();
    void DeleteParticleGroup(int32_t group);
    // b joins a; a group is not joined with itself.
    void JoinParticleGroups(int32_t a, int32_t b);
    int32_t GetParticleGroupCount(int32_t group) const;
    float GetParticleGroupMass(int32_t group) const;
    float GetParticleGroupInertia(int32_t group) const;
    float GetParticleGroupCentreX(int32_t group) const;
    float GetParticleGroupCentreY(int32_t group) const;
    float GetParticleGroupVelX(int32_t group) const;
    float GetParticleGroupVelY(int32_t group) const;
    float GetParticleGroupAngularVelocity(int32_t group) const;
    float GetParticleGroupX(int32_t group) const;
    float GetParticleGroupY(int32_t group) const;
    float GetParticleGroupAngle(int32_t group) const;
    // Fields 1 flags, 2 position, 4 velocity, 8 colour, 16 category of
    // particles [first, end) through the buffer's typed writes; the
    // buffer's position is put back afterwards.
    void WriteParticleData(IBuffer* buffer, uint32_t fields, int32_t first, int32_t end);
    void WriteAllParticleData(IBuffer* buffer, uint32_t fields);
    void WriteGroupParticleData(int32_t group, IBuffer* buffer, uint32_t fields);
    void WriteOneParticleData(int32_t index, IBuffer* buffer, uint32_t fields);
    // A quad of the sprite's frame per particle whose flags are 0 or meet
    // the type mask and whose category matches (0: any).
    void DrawParticles(uint32_t typeMask, int32_t category, int32_t sprite, int32_t subimage);
    // Scaled, turned (radians) and in one colour and alpha.
    void DrawParticlesExt(uint32_t typeMask, int32_t category, int32_t sprite, int32_t subimage, float xScale,
                          float yScale, float angle, uint32_t colour, float alpha);
    int32_t GetParticleCount() const;
    int32_t GetParticleMaxCount() const;
    void SetParticleMaxCount(int32_t count);
    // A radius (pixels) beyond PHYSICS_PARTICLE_MAX_RADIUS metres, or a
    // density, damping or gravity scale that is not finite, is reported
    // through the assertion hook and leaves the setting as it was.
    float GetParticleRadius() const;
    void SetParticleRadius(float radius);
    float GetParticleDensity() const;
    void SetParticleDensity(float density);
    float GetParticleDamping() const;
    void SetParticleDamping(float damping);
    float GetParticleGravityScale() const;
    void SetParticleGravityScale(float gravityScale);

private:
    void Init();
};

// The world's part of the frame, in place of the ordinary movement: paths,
// the removal of bodies of deleted instances, update speed / frame rate
// steps of 1 / update speed seconds (the last shortened), instances
// following their bodies, and the collision events of the contacts.
void PhysicsWorldUpdate(CPhysicsWorld* world, int32_t frameRate, bool paths);

// Whether a world can use the scale (metres per pixel): positions are
// divided by it, so it must be finite with a finite inverse.
bool PhysicsWorld_ScaleUsable(float scale);

// The contact being dispatched, asked by one of its instances: the points
// of all its manifolds, numbered across them; a point in pixels, a normal
// unconverted. Outside the dispatch, or for another instance, 0 and false.
int32_t CPhysicsWorld_GetCollisionPointCount(const CPhysicsWorld* world, const CInstance* instance);
bool CPhysicsWorld_GetCollisionPoint(const CPhysicsWorld* world, const CInstance* instance, int32_t n, float* x,
                                     float* y);
bool CPhysicsWorld_GetCollisionNormal(const CPhysicsWorld* world, const CInstance* instance, int32_t n, float* x,
                                      float* y);

// The library destroys the record's body with its fixtures, contacts and
// joints, the world's contact records (when a world is given) forgetting its
// fixtures first; the caller clears the instance's pointer and does not use
// the record again.
void CPhysicsWorld_DestroyBody(CPhysicsWorld* world, CPhysicsObject* object);
