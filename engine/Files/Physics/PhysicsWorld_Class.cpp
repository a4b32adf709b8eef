// Making, copying and destroying a world, and its gravity.
#include <cmath>

#include "Files/Object/Instance.h"
#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/Box2D/Physics_Library.h"
#include "Files/Physics/PhysicsContactListener.h"
#include "Files/Physics/PhysicsDebugRender.h"
#include "Files/Physics/PhysicsJoint_Registry.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsParticles.h"
#include "Files/Physics/PhysicsWorld.h"

namespace {

// Only the y part of a new world's starting gravity; CopySettings and SetGravity replace it.
constexpr float kDefaultGravityY = 10.0f;

// Every instance with a body of this world loses its record before the
// library destroys the bodies, whether or not the world is the current
// room's: no later lookup reaches a destroyed body or joint.
void PhysicsWorld_ReleaseInstances(CPhysicsWorld* world)
{
    for (b2Body* body = world->world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = Physics_BodyInstance(body);
        // A body's instance may have a record that holds some other body by now, so only a record
        // that holds this very body is freed.
        if (!instance || !instance->physicsObject || instance->physicsObject->body != body)
            continue;
        CPhysicsObject_Free(instance->physicsObject);
        // The instance outlives this world, so its pointer must not be left on the freed record.
        instance->physicsObject = nullptr;
    }
}

}  // namespace

CPhysicsWorld::CPhysicsWorld(float metresPerPixel, int32_t stepsPerSecond)
    : updateSpeed(stepsPerSecond), scale(metresPerPixel)
{
    PhysicsContactStack_Init(&contactStack);
    world = new b2World(b2Vec2(0.0f, kDefaultGravityY));
    // Needs the library world made just above, because Init hangs the listener, the filter and the
    // debug drawing on it.
    Init();
}

// Lengths are divided by the scale as well as multiplied, so the reciprocal has to be finite too.
// A scale of 0 gives infinity, and 1e-40 gives 1e40, which is past the range of a float.
bool PhysicsWorld_ScaleUsable(float scale)
{
    return std::isfinite(scale) && std::isfinite(1.0f / scale);
}

// Carries over scale, step rate, iterations and gravity. Bodies, joints, particles and category
// slots are not copied, and the caller owns the result.
CPhysicsWorld* CPhysicsWorld::CopySettings(const CPhysicsWorld& source)
{
    auto* copy = new CPhysicsWorld(source.scale, source.updateSpeed);
    copy->iterations = source.iterations;
    copy->world->SetGravity(source.world->GetGravity());
    return copy;
}

void CPhysicsWorld::Init()
{
    paused = false;
    currentContact = nullptr;
    particles = PhysicsParticles_Create();
    contactListener = new CRunnerContactListener(this);
    world->SetContactListener(contactListener);
    world->SetContactFilter(Physics_ContactFilter());
    // An owner of -1 marks a free slot, which is what AssignCollisionCategory searches for.
    for (PhysicsCollisionCategory& category : categories)
        category = {-1, 0, 0};
    for (PhysicsCollisionCategory& category : filteredCategories)
        category = {-1, 0, 0};
    debugRender = new CPhysicsDebugRender(this);
    debugRender->SetFlags(0);
    world->SetDebugDraw(debugRender);
}

CPhysicsWorld::~CPhysicsWorld()
{
    PhysicsParticles_Free(this);
    if (world) {
        // Detached before it is deleted, so no contact that ends during the teardown calls a freed
        // listener.
        world->SetContactListener(nullptr);
        delete contactListener;
        contactListener = nullptr;
        PhysicsWorld_ReleaseInstances(this);
        PhysicsJoint_DeleteWorldJoints(this);
        delete world;
        world = nullptr;
    }
    // Deleted after the library world, which holds a pointer to it.
    delete debugRender;
    PhysicsContactStack_Free(&contactStack);
}

void CPhysicsWorld::SetGravity(float x, float y)
{
    // Each body's mass times it goes into the step.
    if (!Physics_Check(Physics_WithinVec(b2Vec2(x, y)), L"b2IsValid(gravity) && b2Abs(gravity) <= 1e18")) {
        Physics_Refuse("a gravity");
        return;
    }
    world->SetGravity(b2Vec2(x, y));
    if (x == 0.0f && y == 0.0f)
        return;
    // The library does not move sleeping bodies, so one at rest would ignore the new gravity until
    // something touched it. Zero gravity gives a resting body no reason to move, hence the early
    // return.
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        if (body->GetType() == b2_dynamicBody)
            body->SetAwake(true);
    }
}
