// The body builtins: forces and impulses on self's body, its mass, its
// fixtures' materials, overlap tests and debug drawing.
#include <algorithm>

#include "Files/Code/Result.h"
#include "Files/Function/Physics/Physics_Args.h"
#include "Files/Function/Physics/Physics_Rows.h"
#include "Files/Physics/PhysicsObject.h"

namespace {

using PhysicsPush = void (*)(CPhysicsObject*, float, float, float, float);

// A point in pixels and a vector as the library takes it. Self's body is
// looked up once the arguments are read: reading a struct runs script code,
// which may change self's object and with it the body.
void PhysicsApplyAtPoint(VXObjectBase* self, const RValue* args, const char* builtin, PhysicsPush push)
{
    // Separate statements fix the order of the four reads, which matters because a read may run
    // script code.
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const float vectorX = Arg_GetFloat(args, 2);
    const float vectorY = Arg_GetFloat(args, 3);
    // The numbers are checked before the body, so a call with a bad number and no body prints only
    // the message about the argument.
    if (!PhysicsArg_Finite(builtin, 0, {x, y, vectorX, vectorY}))
        return;
    CPhysicsObject* object = PhysicsArg_SelfObject(self);
    if (!object)
        return;
    const CPhysicsWorld* world = PhysicsArg_World();
    if (!world)
        return;
    // The point is turned from pixels into world units, while the vector passes unscaled: with a
    // scale of 0.1, an x of 50 becomes 5 but a vectorX of 50 stays 50.
    push(object, x * world->scale, y * world->scale, vectorX, vectorY);
}

// The builtin's name is passed along only for the message of PhysicsArg_Finite; what sets the four
// point builtins apart is the push function.
void F_PhysicsApplyForce(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    PhysicsApplyAtPoint(self, args, "physics_apply_force", CPhysicsObject_ApplyForce);
}

void F_PhysicsApplyImpulse(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    PhysicsApplyAtPoint(self, args, "physics_apply_impulse", CPhysicsObject_ApplyImpulse);
}

void F_PhysicsApplyLocalForce(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    PhysicsApplyAtPoint(self, args, "physics_apply_local_force", CPhysicsObject_ApplyLocalForce);
}

void F_PhysicsApplyLocalImpulse(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    PhysicsApplyAtPoint(self, args, "physics_apply_local_impulse", CPhysicsObject_ApplyLocalImpulse);
}

void F_PhysicsApplyAngularImpulse(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float impulse = Arg_GetFloat(args, 0);
    if (!PhysicsArg_Finite("physics_apply_angular_impulse", 0, {impulse}))
        return;
    CPhysicsObject* object = PhysicsArg_SelfObject(self);
    // An angular impulse has no pixel part, so the world only has to exist and its scale is not
    // used. The order of the && keeps a missing body from printing the world's message as well.
    if (object && PhysicsArg_World())
        CPhysicsObject_ApplyAngularImpulse(object, impulse);
}

// Torque needs no world: a body is enough.
void F_PhysicsApplyTorque(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float torque = Arg_GetFloat(args, 0);
    if (!PhysicsArg_Finite("physics_apply_torque", 0, {torque}))
        return;
    if (CPhysicsObject* object = PhysicsArg_SelfObject(self))
        CPhysicsObject_ApplyTorque(object, torque);
}

void F_PhysicsMassProperties(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float mass = Arg_GetFloat(args, 0);
    const float x = Arg_GetFloat(args, 1);
    const float y = Arg_GetFloat(args, 2);
    const float inertia = Arg_GetFloat(args, 3);
    if (!PhysicsArg_Finite("physics_mass_properties", 0, {mass, x, y, inertia}))
        return;
    CPhysicsObject* object = PhysicsArg_SelfObject(self);
    if (!object)
        return;
    const CPhysicsWorld* world = PhysicsArg_World();
    if (!world)
        return;
    // Only x and y are scaled. Mass and inertia go on as given, so the script has to supply them
    // in the units CPhysicsObject_SetMassProperties takes.
    CPhysicsObject_SetMassProperties(object, mass, x * world->scale, y * world->scale, inertia);
}

void F_PhysicsDrawDebug(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    // A missing world is reported, while a self without a body is passed over in silence by the
    // test below.
    const CPhysicsWorld* world = PhysicsArg_World();
    const CInstance* instance = Instance_FromObject(self);
    // The inverse of the scale leads back from world units to pixels: a scale of 0.1 gives a
    // factor of 10.
    if (world && instance && instance->physicsObject)
        CPhysicsObject_DrawDebug(instance->physicsObject, 1.0f / world->scale);
}

// Self placed at the point and angle against each target instance; -1
// stands for self's own id, so that self is tested against itself.
void F_PhysicsTestOverlap(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    // Set before any check, so that every early return answers 0, the same as no overlap.
    Result_SetReal(result, 0.0);
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    // Converting before the finite test hides nothing, since NaN and infinity survive the
    // multiplication. 90 degrees becomes about 1.5708.
    const float angle = PhysicsArg_Radians(args, 2);
    int32_t target = Arg_GetInt32(args, 3);
    if (!PhysicsArg_Finite("physics_test_overlap", 0, {x, y, angle}))
        return;
    // The body itself is not needed here. The test also proves that self is an instance, which is
    // why instance->id can be read below without a null check.
    if (!PhysicsArg_SelfObject(self))
        return;
    const CPhysicsWorld* world = PhysicsArg_World();
    if (!world)
        return;
    const CInstance* instance = Instance_FromObject(self);
    if (target == -1)
        target = instance->id;
    bool overlaps = false;
    PhysicsArg_ForEachTarget(target, self, other, [&](const CInstance* candidate) {
        overlaps = CPhysicsObject_TestOverlap(instance, candidate, x * world->scale, y * world->scale, angle);
        // True means go on, so the walk ends at the first hit and a later miss cannot overwrite
        // it.
        return !overlaps;
    });
    Result_SetReal(result, overlaps ? 1.0 : 0.0);
}

void F_PhysicsRemoveFixture(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    // Stays -1 when there is no world or when no live target has a body.
    Result_SetReal(result, -1.0);
    if (!PhysicsArg_BindWorld())
        return;
    const int32_t id = Arg_GetInt32(args, 1);
    // Every live target is visited, and each one with a body overwrites the result, so the last of
    // them decides: true from the first and false from the second gives 0. An instance without a
    // body leaves the result as it was.
    PhysicsArg_ForEachTarget(Arg_GetInt32(args, 0), self, other, [&](const CInstance* instance) {
        if (instance->physicsObject)
            Result_SetReal(result, instance->physicsObject->RemoveFixture(id) ? 1.0 : 0.0);
        return true;
    });
}

using PhysicsFixtureGetter = float (CPhysicsObject::*)(int32_t) const;
using PhysicsFixtureSetter = void (CPhysicsObject::*)(int32_t, float);

// The member pointer lets the three getters share one path. A self without a body answers -1; with
// a body, the answer for any id, known or not, is whatever the getter returns.
void PhysicsGetFixtureValue(RValue& result, VXObjectBase* self, const RValue* args, PhysicsFixtureGetter get)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const CPhysicsObject* object = PhysicsArg_SelfObject(self);
    Result_SetReal(result, object ? (object->*get)(id) : -1.0);
}

// The result is 0 whether or not the value was set. The value is the builtin's second argument, so
// first is 1 and a bad number is reported as argument 2.
void PhysicsSetFixtureValue(RValue& result, VXObjectBase* self, const char* builtin, int32_t id, float value,
                            PhysicsFixtureSetter set)
{
    Result_SetReal(result, 0.0);
    if (!PhysicsArg_Finite(builtin, 1, {value}))
        return;
    if (CPhysicsObject* object = PhysicsArg_SelfObject(self))
        (object->*set)(id, value);
}

void F_PhysicsGetFriction(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    PhysicsGetFixtureValue(result, self, args, &CPhysicsObject::GetFixtureFriction);
}

void F_PhysicsGetDensity(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    PhysicsGetFixtureValue(result, self, args, &CPhysicsObject::GetFixtureDensity);
}

void F_PhysicsGetRestitution(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    PhysicsGetFixtureValue(result, self, args, &CPhysicsObject::GetFixtureRestitution);
}

void F_PhysicsSetFriction(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // std::max returns its first argument when the comparison is false, so NaN becomes 0 here just
    // as a negative number does. Positive infinity is left for the finite check to refuse.
    const float friction = std::max(0.0f, Arg_GetFloat(args, 1));
    PhysicsSetFixtureValue(result, self, "physics_set_friction", Arg_GetInt32(args, 0), friction,
                           &CPhysicsObject::SetFixtureFriction);
}

void F_PhysicsSetDensity(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float density = Arg_GetFloat(args, 1);
    PhysicsSetFixtureValue(result, self, "physics_set_density", Arg_GetInt32(args, 0), density,
                           &CPhysicsObject::SetFixtureDensity);
}

void F_PhysicsSetRestitution(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float restitution = Arg_GetFloat(args, 1);
    PhysicsSetFixtureValue(result, self, "physics_set_restitution", Arg_GetInt32(args, 0), restitution,
                           &CPhysicsObject::SetFixtureRestitution);
}

// The count column covers script arguments only: physics_draw_debug has 0 although it works on
// self, which arrives as a separate parameter.
const BuiltinRow kPhysicsBodyRows[] = {
    {"physics_apply_force", F_PhysicsApplyForce, 4, 0},
    {"physics_apply_impulse", F_PhysicsApplyImpulse, 4, 0},
    {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1, 0},
    {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4, 0},
    {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4, 0},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1, 0},
    {"physics_mass_properties", F_PhysicsMassProperties, 4, 0},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0, 0},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4, 0},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2, 0},
    {"physics_get_friction", F_PhysicsGetFriction, 1, 0},
    {"physics_get_density", F_PhysicsGetDensity, 1, 0},
    {"physics_get_restitution", F_PhysicsGetRestitution, 1, 0},
    {"physics_set_friction", F_PhysicsSetFriction, 2, 0},
    {"physics_set_density", F_PhysicsSetDensity, 2, 0},
    {"physics_set_restitution", F_PhysicsSetRestitution, 2, 0},
};

}  // namespace

// A const at namespace scope is private to its file unless an extern declaration comes before it,
// so the include that declares this one has to stay.
const std::span<const BuiltinRow> g_PhysicsBodyRows = kPhysicsBodyRows;
