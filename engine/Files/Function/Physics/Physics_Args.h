// What the physics binding files share: the world of the current room and
// the records arguments name, each found or reported with its message, the
// unit conversions, and the instances a target names.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Physics/PhysicsWorld.h"

struct CPhysicsFixture;
struct CPhysicsJoint;
struct CPhysicsObject;

constexpr float PHYSICS_DEGREES_TO_RADIANS = PHYSICS_PI / 180.0f;

// The current room's world; null without a room or a world.
CPhysicsWorld* PhysicsArg_CurrentWorld();
// The world, or null after "The current room does not have a physics world
// representation" (also without a room).
CPhysicsWorld* PhysicsArg_World();
// The world, or null after "No room is available to create a physics world
// for" without a room, else after the message of PhysicsArg_World.
CPhysicsWorld* PhysicsArg_RoomWorld();
// The world, or null after "Cannot bind a fixture if no physics world exists
// for the current room".
CPhysicsWorld* PhysicsArg_BindWorld();
// The world, or null after "<name>() The current room does not have a
// physics world representation".
CPhysicsWorld* PhysicsArg_ParticleWorld(const char* name);
// As above, the result -1 after the message.
inline CPhysicsWorld* PhysicsArg_ParticleWorld(RValue& result, const char* name)
{
    CPhysicsWorld* world = PhysicsArg_ParticleWorld(name);
    if (!world)
        Result_SetReal(result, -1.0);
    return world;
}
// Self's physics record, or null after "The instance does not have an
// associated physics representation".
CPhysicsObject* PhysicsArg_SelfObject(VXObjectBase* self);
// The records below are looked up by numbers the builtin has read: reading a
// struct argument runs its script code, which may delete a template, a joint
// or an instance's body (instance_change), so every argument is read first.

// The template of an id, or null after "The physics fixture does not exist".
CPhysicsFixture* PhysicsArg_Fixture(int32_t id);
// The joint of an id, or null after "A joint does not exist".
CPhysicsJoint* PhysicsArg_Joint(int32_t id);
// One instance for a joint: -1 self, -2 other, below 100000 the first
// instance of that object, else the instance with that id; null after
// "Unable to find instance: %d".
CInstance* PhysicsArg_JointInstance(int32_t value, VXObjectBase* self, VXObjectBase* other);

// Whether every value is a finite number; else false after "<name>: argument
// <n> is not a finite number" for the first that is not, counting the
// builtin's arguments from 1 and values[0] being argument first + 1. A NaN
// or an infinity handed to the library spreads through every body that
// touches the one it reaches.
bool PhysicsArg_Finite(const char* name, int first, const float* values, int count);
inline bool PhysicsArg_Finite(const char* name, int first, std::initializer_list<float> values)
{
    return PhysicsArg_Finite(name, first, values.begin(), int(values.size()));
}

inline float PhysicsArg_Radians(const RValue* args, int index)
{
    return Arg_GetFloat(args, index) * PHYSICS_DEGREES_TO_RADIANS;
}

// The buffer of a handle, or null after "Illegal Buffer Index".
IBuffer* PhysicsArg_Buffer(int32_t handle);

// Calls visit for each live instance the target names, until it answers false.
template <typename Visit>
void PhysicsArg_ForEachTarget(int32_t target, VXObjectBase* self, VXObjectBase* other, Visit visit)
{
    InstanceIterator it;
    InstanceIterator_Begin(&it, target, self, other, false);
    for (VXObjectBase* object; (object = InstanceIterator_Get(&it)); InstanceIterator_Next(&it)) {
        CInstance* instance = Instance_FromObject(object);
        if (instance && instance->IsLive() && !visit(instance))
            return;
    }
}
