// The movement builtins of self: random places, the place tests, snapping,
// stepping towards a point, contact and bounces, wrapping around the room,
// motion vectors, distances and paths.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Collision/Collision_Distance.h"
#include "Files/Collision/Collision_Move.h"
#include "Files/Collision/Collision_Query.h"
#include "Files/Function/Game/Game_Rows.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Object/Instance_Motion.h"
#include "Platform/ErrorPrint.h"

namespace {

// Binds the movement builtins: each handler unpacks its RValue arguments, passes them on and,
// where the builtin answers something, writes a real into the result. The place and move handlers
// give the raw self object to Command_ functions, while the motion, distance and path handlers
// first turn it into an instance through this helper. The helper prints an error and returns null
// when self is no instance, so a caller must be ready for null. The row table at the end ties each
// script name to its handler, and the span after it exposes that table to the registrar.
CInstance* MovingSelf(VXObjectBase* self)
{
    CInstance* instance = Instance_FromObject(self);
    if (!instance)
        Error_Print("current self is not an instance");
    return instance;
}

void F_MoveRandom(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float hsnap = Arg_GetFloat(args, 0);
    const float vsnap = Arg_GetFloat(args, 1);
    Command_MoveRandom(self, hsnap, vsnap);
}

void F_PlaceFree(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Command_PlaceFree(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)) ? 1.0 : 0.0);
}

void F_PlaceEmpty(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    // The target is optional, so argc decides whether there is a third argument to read; with two
    // arguments the test runs against TARGET_ALL.
    const int32_t target = argc > 2 ? Arg_GetInt32(args, 2) : TARGET_ALL;
    Result_SetReal(result, Command_PlaceEmpty(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), target) ? 1.0 : 0.0);
}

void F_PlaceMeeting(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    // The target is resolved with both self and other before the query. If it comes out as
    // TARGET_NOONE, the && below skips the collision query and the answer is 0.
    const int32_t target = Instance_TargetId(self, other, Arg_GetInt32(args, 2));
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    Result_SetReal(result, target != TARGET_NOONE && Command_PlaceMeeting(self, x, y, target) ? 1.0 : 0.0);
}

void F_PlaceSnapped(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // The grid steps are read as doubles here, unlike the float steps of F_MoveSnap and
    // F_MoveRandom.
    const double hsnap = Arg_GetReal(args, 0);
    const double vsnap = Arg_GetReal(args, 1);
    Result_SetReal(result, Command_PlaceSnapped(self, hsnap, vsnap) ? 1.0 : 0.0);
}

void F_MoveSnap(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Command_MoveSnap(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_MoveTowardsPoint(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Command_MoveTowardsPoint(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_MoveContactSolid(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // The final flag is all that separates this from F_MoveContactAll, which passes true. The
    // outside and bounce pairs below follow the same pattern: false for the solid form, true for
    // the all form.
    Command_MoveContact(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), false);
}

void F_MoveContactAll(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Command_MoveContact(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), true);
}

void F_MoveOutsideSolid(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Command_MoveOutside(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), false);
}

void F_MoveOutsideAll(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Command_MoveOutside(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), true);
}

void F_MoveBounceSolid(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Command_MoveBounce(self, Arg_GetBool(args, 0), false);
}

void F_MoveBounceAll(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Command_MoveBounce(self, Arg_GetBool(args, 0), true);
}

void F_MoveWrap(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const bool horizontal = Arg_GetBool(args, 0);
    const bool vertical = Arg_GetBool(args, 1);
    const float margin = Arg_GetFloat(args, 2);
    Command_MoveWrap(self, horizontal, vertical, margin);
}

void F_MotionSet(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float direction = Arg_GetFloat(args, 0);
    const float speed = Arg_GetFloat(args, 1);
    CInstance* instance = MovingSelf(self);
    // Both values are tested together before either setter runs, so a refused pair leaves
    // direction and speed as they were instead of changing one of them.
    if (instance && Motion_Finite({direction, speed})) {
        instance->SetDirection(direction);
        instance->SetSpeed(speed);
    }
}

void F_MotionAdd(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float direction = Arg_GetFloat(args, 0);
    const float speed = Arg_GetFloat(args, 1);
    CInstance* instance = MovingSelf(self);
    // The same test as in F_MotionSet, but here the motion is added to what the instance already
    // has instead of replacing it.
    if (instance && Motion_Finite({direction, speed}))
        Instance_AddMotion(instance, direction, speed);
}

void F_DistanceToPoint(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    CInstance* instance = MovingSelf(self);
    const double x = Arg_GetReal(args, 0), y = Arg_GetReal(args, 1);
    // Without an instance the answer is 0, after the error line that MovingSelf has printed.
    Result_SetReal(result, instance ? Instance_PointDistance(instance, x, y) : 0.0);
}

void F_DistanceToObject(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    CInstance* instance = MovingSelf(self);
    // The instance is passed on without a null test here, beside the raw self and other that go
    // with the target id.
    Result_SetReal(result, Instance_TargetDistance(instance, self, other, Arg_GetInt32(args, 0)));
}

void F_PathStart(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t path = Arg_GetInt32(args, 0);
    const float speed = Arg_GetFloat(args, 1);
    const int32_t endAction = Arg_GetInt32(args, 2);
    const bool absolute = Arg_GetBool(args, 3);
    // The script's flag and the StartPath parameter have opposite senses, so it is inverted: a
    // true fourth argument arrives as false.
    if (CInstance* instance = MovingSelf(self))
        instance->StartPath(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

void F_PathEnd(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    // Ending a path is a StartPath call with path -1 and speed 0, so starting and ending go
    // through the same method.
    if (CInstance* instance = MovingSelf(self))
        instance->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

// The first number in a row matches how many arguments its handler reads, apart from place_empty,
// whose third is optional. Handlers index args without checking argc, so a handler that starts
// reading another argument needs its row changed too.
const BuiltinRow kGameMovementRows[] = {
    {"move_random", F_MoveRandom, 2, 0},
    {"place_free", F_PlaceFree, 2, 0},
    {"place_empty", F_PlaceEmpty, 2, 0},
    {"place_meeting", F_PlaceMeeting, 3, 0},
    {"place_snapped", F_PlaceSnapped, 2, 0},
    {"move_snap", F_MoveSnap, 2, 0},
    {"move_towards_point", F_MoveTowardsPoint, 3, 0},
    {"move_contact_solid", F_MoveContactSolid, 2, 0},
    {"move_contact_all", F_MoveContactAll, 2, 0},
    {"move_outside_solid", F_MoveOutsideSolid, 2, 0},
    {"move_outside_all", F_MoveOutsideAll, 2, 0},
    {"move_bounce_solid", F_MoveBounceSolid, 1, 0},
    {"move_bounce_all", F_MoveBounceAll, 1, 0},
    {"move_wrap", F_MoveWrap, 3, 0},
    {"motion_set", F_MotionSet, 2, 0},
    {"motion_add", F_MotionAdd, 2, 0},
    {"distance_to_point", F_DistanceToPoint, 2, 0},
    {"distance_to_object", F_DistanceToObject, 1, 0},
    {"path_start", F_PathStart, 4, 0},
    {"path_end", F_PathEnd, 0, 0},
};

}  // namespace

// Game_Rows.h declares this extern. Without that include the const would have internal linkage and
// InitGameFunctions could not link to it.
const std::span<const BuiltinRow> g_GameMovementRows = kGameMovementRows;
