// The movement builtins of self: motion vectors, stepping towards a point,
// snapping, wrapping around the room, and paths.
#include <cmath>

#include "Files/Base/Random.h"
#include "Files/Code/Arguments.h"
#include "Files/Collision/Collision_Move.h"
#include "Files/Collision/Collision_Query.h"
#include "Files/Function/Function_GameBuiltins.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Object/Instance_Resources.h"
#include "Files/Room/Room.h"
#include "Platform/ErrorPrint.h"

namespace {

// How far a coordinate may lie from a multiple of the snap and still count as aligned. It absorbs
// the rounding of positions stored as floats.
constexpr double kAligned = 0.001;
// The limit on draws in F_MoveRandom, so that a crowded room cannot hold up the game in an endless
// search.
constexpr int32_t kRandomTries = 100;

// Where move_random may put self: the whole box stays in the room when self
// has a sprite or mask, else the position stays in it.
struct RandomRange {
    int32_t left, top, right, bottom;
};

// Needs a current room, which F_MoveRandom checks first. The box is recomputed before its edges
// are read, as they may be out of date. Each edge is turned into a limit for the position: with x
// 100, a box from 84 to 116 and a room 640 wide, x may run from 16 to 624.
RandomRange AllowedRange(CInstance* instance)
{
    const float width = float(Room_Current->width);
    const float height = float(Room_Current->height);
    if (InstanceSprite_FrameCount(instance->spriteIndex) < 0 && InstanceSprite_FrameCount(instance->maskIndex) < 0)
        return {0, 0, int32_t(width), int32_t(height)};
    Compute_BoundingBox(instance, true);
    const float x = instance->x;
    const float y = instance->y;
    return {int32_t(std::lround(x - instance->bboxLeft)), int32_t(std::lround(y - instance->bboxTop)),
            int32_t(std::lround(width + x - instance->bboxRight)), int32_t(std::lround(height + y - instance->bboxBottom))};
}

// Rounds down to a multiple of snap, also below zero: with snap 16, 37 becomes 32 and -5 becomes
// -16. A snap of zero or less leaves the coordinate alone, which also avoids dividing by zero.
double Snapped(double c, double snap)
{
    return snap > 0.0 ? snap * std::floor(c / snap) : c;
}

// Reports and returns null when the object is not an instance, so callers only have to skip their
// work.
CInstance* Self(VXObjectBase* self)
{
    CInstance* instance = Instance_FromObject(self);
    if (!instance)
        Error_Print("current self is not an instance");
    return instance;
}

// The coordinate moved to the other side of a span widened by the margin.
float Movement_Wrap(float c, float span, float margin)
{
    // With span 640 and margin 10, -12 becomes 648 and 655 becomes -5. A coordinate exactly on a
    // widened edge stays. The shift is made once, so one that lies several spans away comes nearer
    // but not inside.
    if (c < -margin)
        c = c + span + 2.0f * margin;
    if (c > span + margin)
        c = c - span - 2.0f * margin;
    return c;
}

// Compares with the nearest multiple, above or below: with snap 16, 31.9995 is aligned with 32. A
// snap of zero or less puts no demand on that axis, and the early answer avoids the division.
bool IsAligned(double c, double snap)
{
    return snap <= 0.0 || std::fabs(c - std::nearbyint(c / snap) * snap) < kAligned;
}

}  // namespace

void F_MotionSet(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float direction = Arg_GetFloat(args, 0);
    const float speed = Arg_GetFloat(args, 1);
    if (CInstance* instance = Self(self)) {
        instance->SetDirection(direction);
        instance->SetSpeed(speed);
    }
}

void F_MotionAdd(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float direction = Arg_GetFloat(args, 0);
    const float speed = Arg_GetFloat(args, 1);
    // Combines the given motion with the one self already has, where F_MotionSet replaces it.
    if (CInstance* instance = Self(self))
        Instance_AddMotion(instance, direction, speed);
}

void F_MoveTowardsPoint(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Command_MoveTowardsPoint(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_MoveSnap(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Command_MoveSnap(self, Arg_GetReal(args, 0), Arg_GetReal(args, 1));
}

void F_MoveWrap(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const bool horizontal = Arg_GetBool(args, 0);
    const bool vertical = Arg_GetBool(args, 1);
    const float margin = Arg_GetFloat(args, 2);
    CInstance* instance = Self(self);
    // Without a room there is no width or height to wrap around, so the call does nothing.
    if (!instance || !Room_Current)
        return;
    float x = instance->x;
    float y = instance->y;
    if (horizontal)
        x = Movement_Wrap(x, float(Room_Current->width), margin);
    if (vertical)
        y = Movement_Wrap(y, float(Room_Current->height), margin);
    // Both coordinates are set in one call, even if only one axis was asked for; the other just
    // gets its old value back.
    instance->SetPosition(x, y);
}

void F_PlaceSnapped(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const double hsnap = Arg_GetReal(args, 0);
    const double vsnap = Arg_GetReal(args, 1);
    const CInstance* instance = Self(self);
    // Both axes must be aligned. If self is not an instance the answer is 0, after the error from
    // Self.
    const bool aligned = instance && IsAligned(instance->x, hsnap) && IsAligned(instance->y, vsnap);
    RValue_SetReal(&result, aligned ? 1.0 : 0.0);
}

void F_PathStart(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t path = Arg_GetInt32(args, 0);
    const float speed = Arg_GetFloat(args, 1);
    const int32_t endAction = Arg_GetInt32(args, 2);
    const bool absolute = Arg_GetBool(args, 3);
    // The script's flag says absolute, while StartPath is given the opposite, hence the negation.
    if (CInstance* instance = Self(self))
        instance->StartPath(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

void F_PathEnd(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    // Ending a path goes through StartPath as well, with -1 for no path and a speed of 0.
    if (CInstance* instance = Self(self))
        instance->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

void F_MoveContactSolid(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // The last argument tells the two forms apart: false for solid instances, true for all. The
    // outside and bounce pairs below follow the same scheme.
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

void F_MoveRandom(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const double hsnap = Arg_GetReal(args, 0);
    const double vsnap = Arg_GetReal(args, 1);
    CInstance* instance = Self(self);
    if (!instance || !Room_Current)
        return;
    // The range is worked out once, before the loop, since self does not move until a free spot is
    // found.
    const RandomRange range = AllowedRange(instance);
    for (int32_t attempt = 0; attempt < kRandomTries; ++attempt) {
        // The draw is snapped before the test, so the spot tested is exactly the spot taken. A
        // snap of zero or less keeps the raw whole number.
        const double x = Snapped(range.left + double(Random_Int(range.right - range.left)), hsnap);
        const double y = Snapped(range.top + double(Random_Int(range.bottom - range.top)), vsnap);
        // The first free spot ends the search. If none of the tries finds one, self stays where it
        // was and nothing is reported.
        if (Command_PlaceFree(self, float(x), float(y))) {
            instance->SetPosition(float(x), float(y));
            return;
        }
    }
}
