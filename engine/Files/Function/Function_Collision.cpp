/*
 * Turns script arguments into collision queries and the answers into script values. The single
 * forms pass no list and return a reference to the instance found, or -4. The list forms let the
 * query fill a temporary list, return how many it found and append those instances to the script's
 * list through Collision_FillList. Shapes are handed on as two corner points, and a circle is run
 * as an ellipse in its bounding square. The meeting tests first translate the targets for self and
 * other into instance ids.
 */
#include "Files/Function/Function_Collision.h"

#include <algorithm>
#include <vector>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Collision/Collision_Query.h"
#include "Files/Object/Instance.h"
#include "Files/Support/Support_DSList.h"

namespace {

// The low 32 bits are zero, which leaves room for the instance id.
constexpr int64_t kReferenceBits = 0x7FF8000000000000;
constexpr double kNoOne = -4.0;

void SetInstanceRef(RValue* value, int32_t id)
{
    // For id 100001 (0x186A1) this stores 0x7FF80000000186A1. The id must not be negative: sign
    // extension would set the upper 32 bits and spoil the pattern.
    value->v64 = int64_t(id) | kReferenceBits;
    value->flags = 0;
    value->kind = VALUE_REF;
}

// The two outcomes differ in kind as well as value: a found instance is a VALUE_REF, no instance
// is the real number -4.
void SetInstanceResult(RValue& result, const CInstance* instance)
{
    if (instance)
        SetInstanceRef(&result, instance->id);
    else
        RValue_SetReal(&result, kNoOne);
}

// The answer is a real 1 or 0, whereas F_PositionMeeting stores its answer through Result_SetBool.
void SetTruth(RValue& result, bool value)
{
    RValue_SetReal(&result, value ? 1.0 : 0.0);
}

// -1 and -2 name self and other for the meeting tests.
int32_t TranslateTarget(int32_t target, VXObjectBase* self, VXObjectBase* other)
{
    VXObjectBase* named = target == -1 ? self : target == -2 ? other : nullptr;
    // Every other target, including other negative numbers, passes through unchanged.
    if (target != -1 && target != -2)
        return target;
    const CInstance* instance = Instance_FromObject(named);
    // When self or other is not an instance there is no id to look for, and -4 stands for "no
    // target".
    return instance ? instance->id : -4;
}

// A _list form: the core fills a temporary list, whose instances go to the
// script's list; the result is how many were found.
template <typename Core>
void ListForm(RValue& result, int32_t listIndex, bool ordered, float x, float y, Core core)
{
    CDS_List* destination = DsList_Get(listIndex);
    // Without a valid list the query is not run and result is left as the caller set it.
    if (!destination)
        return;
    CDS_List found;
    core(&found);
    // Counts this query's finds, not the size of the script's list: two finds added to a list of
    // three give 2, while the list then holds five.
    RValue_SetReal(&result, found.Size());
    Collision_FillList(destination, &found, ordered, x, y);
}

// Two opposite corners, or for a line its start and end point.
struct Box {
    float x1, y1, x2, y2;
};

// A centre of (10, 20) with radius 5 gives the box (5, 15) to (15, 25).
Box CircleBox(const RValue* args)
{
    const float xc = Arg_GetFloat(args, 0), yc = Arg_GetFloat(args, 1), r = Arg_GetFloat(args, 2);
    return {xc - r, yc - r, xc + r, yc + r};
}

// The corners are kept in the order given; sorting them would turn a line around or flip it.
Box BoxArgs(const RValue* args)
{
    return {Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3)};
}

using ShapeCore = CInstance* (*)(VXObjectBase*, float, float, float, float, int32_t, bool, bool, CDS_List*);

// The shape builtins share their arguments after the shape: obj, prec, notme.
void Shape(RValue& result, VXObjectBase* self, const RValue* args, int first, Box box, ShapeCore core)
{
    // first is the position of obj, 4 after two corners and 3 after a circle. The null list makes
    // the query answer through its return value.
    SetInstanceResult(result, core(self, box.x1, box.y1, box.x2, box.y2, Arg_GetInt32(args, first),
                                   Arg_GetBool(args, first + 1), Arg_GetBool(args, first + 2), nullptr));
}

// (rx, ry) is the point from which an ordered list measures distance. The script's list and the
// ordered flag follow notme, at first + 3 and first + 4.
void ShapeList(RValue& result, VXObjectBase* self, const RValue* args, int first, Box box, float rx, float ry,
               ShapeCore core)
{
    const int32_t target = Arg_GetInt32(args, first);
    const bool precise = Arg_GetBool(args, first + 1), notme = Arg_GetBool(args, first + 2);
    // The lambda captures by reference, which works because ListForm calls it before returning.
    // The instance that core returns is dropped, since the list carries the answer.
    ListForm(result, Arg_GetInt32(args, first + 3), Arg_GetBool(args, first + 4), rx, ry, [&](CDS_List* found) {
        core(self, box.x1, box.y1, box.x2, box.y2, target, precise, notme, found);
    });
}

}  // namespace

void Collision_FillList(CDS_List* destination, const CDS_List* found, bool ordered, float x, float y)
{
    struct Entry {
        int32_t id;
        float distance;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(found->Size()));
    for (int32_t i = 0; i < found->Size(); ++i) {
        // The entries of found must hold instance pointers, as the queries leave them. The
        // script's list gets references instead, so it cannot be passed as found.
        const auto* instance = static_cast<const CInstance*>(found->Get(i)->ptr);
        const float dx = instance->x - x, dy = instance->y - y;
        // The squared distance gives the same order as the real one and saves the root: an offset
        // of (3, 4) is stored as 25. It is measured to the instance's position, not to the edge of
        // its shape.
        entries.push_back({instance->id, dx * dx + dy * dy});
    }
    // std::sort is not stable, so instances at equal distance may come out in either order.
    if (ordered)
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.distance < b.distance; });
    for (const Entry& entry : entries) {
        RValue value;
        SetInstanceRef(&value, entry.id);
        destination->Add(&value);
    }
}

void F_CollisionPoint(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    SetInstanceResult(result, Command_CollisionPoint(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                                     Arg_GetInt32(args, 2), Arg_GetBool(args, 3),
                                                     Arg_GetBool(args, 4), nullptr));
}

void F_CollisionPointList(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = Arg_GetInt32(args, 2);
    const bool precise = Arg_GetBool(args, 3), notme = Arg_GetBool(args, 4);
    ListForm(result, Arg_GetInt32(args, 5), Arg_GetBool(args, 6), x, y,
             [&](CDS_List* found) { Command_CollisionPoint(self, x, y, target, precise, notme, found); });
}

void F_CollisionRectangle(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Shape(result, self, args, 4, BoxArgs(args), Command_CollisionRectangle);
}

void F_CollisionRectangleList(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // Ordering measures from the middle of the rectangle: corners (0, 0) and (10, 20) give (5,
    // 10).
    const Box b = BoxArgs(args);
    ShapeList(result, self, args, 4, b, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2, Command_CollisionRectangle);
}

void F_CollisionCircle(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Shape(result, self, args, 3, CircleBox(args), Command_CollisionEllipse);
}

void F_CollisionCircleList(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    ShapeList(result, self, args, 3, CircleBox(args), Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
              Command_CollisionEllipse);
}

void F_CollisionEllipse(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Shape(result, self, args, 4, BoxArgs(args), Command_CollisionEllipse);
}

void F_CollisionEllipseList(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const Box b = BoxArgs(args);
    ShapeList(result, self, args, 4, b, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2, Command_CollisionEllipse);
}

void F_CollisionLine(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Shape(result, self, args, 4, BoxArgs(args), Command_CollisionLine);
}

void F_CollisionLineList(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const Box b = BoxArgs(args);
    // For a line, nearest means nearest to its start point, not to its middle.
    ShapeList(result, self, args, 4, b, b.x1, b.y1, Command_CollisionLine);
}

void F_InstancePosition(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetInstanceResult(result,
                      Command_InstancePosition(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetInt32(args, 2), nullptr));
}

void F_InstancePositionList(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = Arg_GetInt32(args, 2);
    ListForm(result, Arg_GetInt32(args, 3), Arg_GetBool(args, 4), x, y,
             [&](CDS_List* found) { Command_InstancePosition(x, y, target, found); });
}

void F_InstancePlace(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    SetInstanceResult(result, Command_InstancePlace(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                                    Arg_GetInt32(args, 2), nullptr));
}

void F_InstancePlaceList(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = Arg_GetInt32(args, 2);
    ListForm(result, Arg_GetInt32(args, 3), Arg_GetBool(args, 4), x, y,
             [&](CDS_List* found) { Command_InstancePlace(self, x, y, target, found); });
}

void F_PlaceFree(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    SetTruth(result, Command_PlaceFree(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)));
}

void F_PlaceEmpty(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    // Without a third argument the test covers all instances.
    const int32_t target = argc > 2 ? Arg_GetInt32(args, 2) : TARGET_ALL;
    SetTruth(result, Command_PlaceEmpty(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), target));
}

void F_PlaceMeeting(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    const int32_t target = TranslateTarget(Arg_GetInt32(args, 2), self, other);
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    // A target of -4, passed in or left by the translation, answers false without running the
    // query.
    SetTruth(result, target != -4 && Command_PlaceMeeting(self, x, y, target));
}

void F_PositionEmpty(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Empty means that no target at all is met at the point, hence the negation.
    SetTruth(result, !Command_PositionMeeting(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), TARGET_ALL));
}

void F_PositionMeeting(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    // Goes through the function for compiled code, so both routes translate the target alike.
    Result_SetBool(result, LXL_position_meeting(self, other, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                                Arg_GetInt32(args, 2)));
}

bool LXL_position_meeting(VXObjectBase* self, VXObjectBase* other, float x, float y, int32_t obj)
{
    // Unlike F_PlaceMeeting, a translated -4 is not held back here but goes on to the query.
    return Collision_PositionMeeting(x, y, TranslateTarget(obj, self, other));
}
