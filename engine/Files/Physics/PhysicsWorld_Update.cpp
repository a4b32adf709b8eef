// The world's part of the frame (PhysicsWorldUpdate).
#include <algorithm>
#include <cmath>

#include "Files/Debug/Profiler.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Object/Object.h"
#include "Files/Physics/PhysicsContact.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsParticles.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room.h"

namespace {

constexpr int32_t kEventOtherPathEnd = 8;
// Steps in one frame and iterations in one step: far past what a game gains
// from either, and short of freezing the frame (a game asking for more gets
// these).
constexpr float kMaxStepsPerFrame = 1000.0f;
constexpr int32_t kMaxIterations = 256;
constexpr uint32_t kNoCollisionEvents = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_DEFERRED;

// Instances on paths move along them; a body that is not dynamic is
// carried to its instance.
void PhysicsUpdate_Paths(CPhysicsWorld* world, CRoom* room)
{
    for (CInstance* instance = room->activeHead; instance;) {
        CInstance* next = instance->nextInstance;
        if (instance->pathState) {
            if (Instance_AdvancePath(instance))
                PerformOwnEvent(instance, instance, EVENT_OTHER, kEventOtherPathEnd);
            CPhysicsObject* object = instance->physicsObject;
            if (object && object->body && object->body->GetType() != b2_dynamicBody)
                CPhysicsObject_SetPosition(object, instance->x * world->scale, instance->y * world->scale);
        }
        instance = next;
    }
}

// Bodies of deleted instances go before the step, with their records; the
// others remember where they were.
void PhysicsUpdate_RemoveDeleted(CPhysicsWorld* world)
{
    for (b2Body* body = world->world->GetBodyList(); body;) {
        b2Body* next = body->GetNext();
        CInstance* instance = Physics_BodyInstance(body);
        CPhysicsObject* object = instance ? instance->physicsObject : nullptr;
        if (object && (instance->instanceFlags & INSTANCE_FLAG_DELETED)) {
            CPhysicsWorld_DestroyBody(world, object);
            CPhysicsObject_Free(object);
            instance->physicsObject = nullptr;
        } else if (object) {
            object->previousX = body->GetPosition().x;
            object->previousY = body->GetPosition().y;
        }
        body = next;
    }
}

// update speed / frame rate steps of 1 / update speed, the last one
// shortened to the fractional remainder; the particles follow each step.
void PhysicsUpdate_Step(CPhysicsWorld* world, int32_t frameRate)
{
    float remaining = std::min(float(world->updateSpeed) / float(frameRate), kMaxStepsPerFrame);
    const float timeStep = 1.0f / float(world->updateSpeed);
    const int32_t iterations = std::min(world->iterations, kMaxIterations);
    while (remaining > 0.0f) {
        const float dt = remaining > 1.0f ? timeStep : remaining * timeStep;
        Physics_Step(world->world, dt, iterations);
        PhysicsParticles_Step(world, dt);
        remaining -= 1.0f;
    }
}

void PhysicsUpdate_Follow(CPhysicsWorld* world)
{
    const float k = 1.0f / world->scale;
    for (b2Body* body = world->world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = Physics_BodyInstance(body);
        if (!instance || !instance->physicsObject)
            continue;
        const CPhysicsObject* object = instance->physicsObject;
        const float angle = body->GetAngle();
        float ox = object->offsetX;
        float oy = object->offsetY;
        if (ox != 0.0f || oy != 0.0f) {
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            const float rx = ox * c - oy * s;
            oy = oy * c + ox * s;
            ox = rx;
        }
        instance->x = body->GetPosition().x * k + ox;
        instance->y = body->GetPosition().y * k + oy;
        instance->SetImageAngle(-(angle * 180.0f / PHYSICS_PI));
        instance->MarkBoundingBoxDirty();
    }
}

// Each record's instances get their collision events, the last pushed
// first; whether they still live is asked once, before both events.
void PhysicsUpdate_DispatchContacts(CPhysicsWorld* world)
{
    while (PhysicsContact* contact = PhysicsContactStack_Pop(&world->contactStack)) {
        if (!contact->fixtureA || !contact->fixtureB)
            continue;
        CInstance* a = Physics_BodyInstance(contact->fixtureA->GetBody());
        CInstance* b = Physics_BodyInstance(contact->fixtureB->GetBody());
        world->currentContact = contact;
        if (a && b && !(a->instanceFlags & kNoCollisionEvents) && !(b->instanceFlags & kNoCollisionEvents)) {
            PerformOwnEvent(a, b, EVENT_COLLISION, b->objectIndex);
            PerformOwnEvent(b, a, EVENT_COLLISION, a->objectIndex);
        }
        world->currentContact = nullptr;
    }
}

}  // namespace

void PhysicsWorldUpdate(CPhysicsWorld* world, int32_t frameRate, bool paths)
{
    ProfilerScope section(PROFILE_PHYSICS_WORLD_UPDATE);
    if (frameRate <= 0)
        return;
    if (paths && Room_Current)
        PhysicsUpdate_Paths(world, Room_Current);
    if (world->paused)
        return;
    PhysicsUpdate_RemoveDeleted(world);
    PhysicsUpdate_Step(world, frameRate);
    world->world->ClearForces();
    PhysicsUpdate_Follow(world);
    PhysicsUpdate_DispatchContacts(world);
}
