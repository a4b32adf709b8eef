/*
 * Finds the records that physics builtins work on and prints a message when one is missing. The
 * world lookups all start from PhysicsArg_CurrentWorld, which is silent, and differ in the message
 * they add. The other lookups also return null after their message, so a caller has only to stop.
 * Nothing is cached: the world is taken from Room_Current on every call, so a change of room is
 * seen at once. PhysicsArg_Finite is the matching check for numbers, answering with a bool instead
 * of a pointer.
 */
#include "Files/Function/Physics/Physics_Args.h"

#include <cmath>
#include <cstdio>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Object/Object.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Room/Room.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr int32_t kTargetSelf = -1;
constexpr int32_t kTargetOther = -2;
constexpr int32_t kFirstInstanceId = 100000;

const char kNoWorld[] = "The current room does not have a physics world representation";

}  // namespace

CPhysicsWorld* PhysicsArg_CurrentWorld()
{
    return Room_Current ? Room_Current->physicsWorld : nullptr;
}

CPhysicsWorld* PhysicsArg_World()
{
    CPhysicsWorld* world = PhysicsArg_CurrentWorld();
    if (!world)
        Error_Print("%s", kNoWorld);
    return world;
}

CPhysicsWorld* PhysicsArg_RoomWorld()
{
    // Tested apart from the world, because PhysicsArg_World would report a missing room as a room
    // without a world.
    if (!Room_Current) {
        Error_Print("No room is available to create a physics world for");
        return nullptr;
    }
    return PhysicsArg_World();
}

CPhysicsWorld* PhysicsArg_BindWorld()
{
    CPhysicsWorld* world = PhysicsArg_CurrentWorld();
    if (!world)
        Error_Print("Cannot bind a fixture if no physics world exists for the current room");
    return world;
}

CPhysicsWorld* PhysicsArg_ParticleWorld(const char* name)
{
    CPhysicsWorld* world = PhysicsArg_CurrentWorld();
    if (!world)
        Error_Print("%s() %s", name, kNoWorld);
    return world;
}

CPhysicsObject* PhysicsArg_SelfObject(VXObjectBase* self)
{
    CInstance* instance = Instance_FromObject(self);
    // A self that yields no instance and an instance without a body both end as null here, so one
    // message serves both.
    CPhysicsObject* object = instance ? instance->physicsObject : nullptr;
    if (!object)
        Error_Print("The instance does not have an associated physics representation");
    return object;
}

CPhysicsFixture* PhysicsArg_Fixture(int32_t id)
{
    CPhysicsFixture* fixture = PhysicsFixture_Find(id);
    if (!fixture)
        Error_Print("The physics fixture does not exist");
    return fixture;
}

CPhysicsJoint* PhysicsArg_Joint(int32_t id)
{
    CPhysicsJoint* joint = PhysicsJoint_Find(id);
    if (!joint)
        Error_Print("A joint does not exist");
    return joint;
}

namespace {

// An unknown object and an object with an empty list both give null, which the caller reports in
// the same way.
CInstance* FirstInstanceOf(int32_t objectIndex)
{
    const CObject* object = Object_Find(objectIndex);
    const ObjectInstanceNode* node = object ? object->ownInstances.head : nullptr;
    return node ? node->instance : nullptr;
}

CInstance* JointInstance(int32_t value, VXObjectBase* self, VXObjectBase* other)
{
    if (value == kTargetSelf)
        return Instance_FromObject(self);
    if (value == kTargetOther)
        return Instance_FromObject(other);
    // The two named targets must be tested before this, as they are below 100000 too and would be
    // looked up as objects. At the boundary, 99999 is taken as an object and 100000 as an instance
    // id; other negative numbers also go to Object_Find.
    if (value < kFirstInstanceId)
        return FirstInstanceOf(value);
    return Instance_FindById(value);
}

}  // namespace

CInstance* PhysicsArg_JointInstance(int32_t value, VXObjectBase* self, VXObjectBase* other)
{
    CInstance* instance = JointInstance(value, self, other);
    if (!instance) {
        char message[256];
        snprintf(message, sizeof(message), "Unable to find instance: %d", value);
        Error_Print("%s", message);
    }
    return instance;
}

bool PhysicsArg_Finite(const char* name, int first, const float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            // With first 2 and i 1, the message names argument 4.
            Error_Print("%s: argument %d is not a finite number", name, first + i + 1);
            return false;
        }
    }
    return true;
}

IBuffer* PhysicsArg_Buffer(int32_t handle)
{
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer)
        Error_Print("Illegal Buffer Index");
    return buffer;
}
