// The collision query builtins and their list forms: a point, rectangle,
// circle, ellipse or line against the instances of a target.
#include "Files/Code/Arguments.h"
#include "Files/Collision/Collision_PointQuery.h"
#include "Files/Collision/Collision_Query.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "Files/Function/Game/Game_InstanceResult.h"
#include "Files/Function/Game/Game_Rows.h"

namespace {

// Two opposite corners. For a line they are its two ends, so their order carries meaning and they
// are not sorted.
struct ShapeBox {
    float x1, y1, x2, y2;
};

ShapeBox CircleBox(const RValue* args)
{
    const float xc = Arg_GetFloat(args, 0), yc = Arg_GetFloat(args, 1), r = Arg_GetFloat(args, 2);
    // The square around the circle: centre 100, 50 with radius 20 gives 80, 30, 120, 70. The
    // ellipse query then treats it as a circle.
    return {xc - r, yc - r, xc + r, yc + r};
}

ShapeBox CornerBox(const RValue* args)
{
    // A braced list is evaluated left to right, so the arguments are read in script order.
    return {Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3)};
}

using ShapeQuery = CInstance* (*)(VXObjectBase*, float, float, float, float, int32_t, bool, bool, CDS_List*);

// The shape builtins share their arguments after the shape: obj, prec, notme.
void QueryShape(RValue& result, VXObjectBase* self, const RValue* args, int first, ShapeBox box, ShapeQuery query)
{
    // With a null list the query's return value is the answer. first is the index after the shape:
    // 3 for a circle, 4 for the corner shapes.
    Result_SetFoundInstance(result,
                            query(self, box.x1, box.y1, box.x2, box.y2, Arg_GetInt32(args, first),
                                  Arg_GetBool(args, first + 1), Arg_GetBool(args, first + 2), nullptr));
}

// Then list and ordered; the list is ordered by distance from (rx, ry).
void QueryShapeList(RValue& result, VXObjectBase* self, const RValue* args, int first, ShapeBox box, float rx, float ry,
                    ShapeQuery query)
{
    // Read before the query runs, so the callback below works from plain values and not from args.
    const int32_t target = Arg_GetInt32(args, first);
    const bool precise = Arg_GetBool(args, first + 1), notme = Arg_GetBool(args, first + 2);
    // The callback fills the list it is given and its return value is ignored. It captures locals
    // by reference, so it must not be kept beyond this call.
    Result_SetListQuery(
        result, Arg_GetInt32(args, first + 3), Arg_GetBool(args, first + 4), rx, ry,
        [&](CDS_List* found) { query(self, box.x1, box.y1, box.x2, box.y2, target, precise, notme, found); });
}

void F_CollisionPoint(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Result_SetFoundInstance(result,
                            Command_CollisionPoint(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                                   Arg_GetInt32(args, 2), Arg_GetBool(args, 3), Arg_GetBool(args, 4),
                                                   nullptr));
}

// Bools count because they keep their value in the same real field that the helpers below read.
// Integer kinds do not, so they take the ordinary route.
bool PointArg_IsNumber(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    return kind == VALUE_REAL || kind == VALUE_BOOL;
}

// Arg_GetInt32 and Arg_GetBool of a real or bool.
int32_t PointArg_Int32(const RValue* v)
{
    const double d = v->real;
    // Casting a double outside the 64-bit range is undefined in C++, so such values and NaN are
    // replaced by INT64_MIN, whose low half is 0.
    const int64_t whole = d >= -9223372036854775808.0 && d < 9223372036854775808.0 ? int64_t(d) : INT64_MIN;
    // Keeps the low 32 bits: 4294967297 becomes 1, and -1 stays -1.
    return int32_t(uint32_t(uint64_t(whole)));
}

bool PointArg_Bool(const RValue* v)
{
    // A real must exceed 0.5 to be true, so 0.5 is false and 0.6 is true; for a bool anything but
    // zero is true.
    return RValue_Kind(v) == VALUE_BOOL ? v->real != 0.0 : v->real > 0.5;
}

// The scan's road: five numbers, read where the caller keeps them.
bool F_CollisionPointInPlace(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue** argv)
{
    // Returns false before result is touched, so the caller can still run F_CollisionPoint on the
    // same arguments.
    if (argc != 5 || !PointArg_IsNumber(argv[0]) || !PointArg_IsNumber(argv[1]) || !PointArg_IsNumber(argv[2]) ||
        !PointArg_IsNumber(argv[3]) || !PointArg_IsNumber(argv[4]))
        return false;
    // Asks for the first hit directly and needs no list argument.
    Result_SetFoundInstance(result,
                            Collision_PointFirst(self, float(argv[0]->real), float(argv[1]->real),
                                                 PointArg_Int32(argv[2]), PointArg_Bool(argv[3]),
                                                 PointArg_Bool(argv[4])));
    return true;
}

void F_CollisionPointList(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // All five query values are read once, and x and y serve both as the tested point and as the
    // centre for ordering.
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = Arg_GetInt32(args, 2);
    const bool precise = Arg_GetBool(args, 3), notme = Arg_GetBool(args, 4);
    Result_SetListQuery(result, Arg_GetInt32(args, 5), Arg_GetBool(args, 6), x, y,
                        [&](CDS_List* found) { Command_CollisionPoint(self, x, y, target, precise, notme, found); });
}

void F_CollisionRectangle(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    QueryShape(result, self, args, 4, CornerBox(args), Command_CollisionRectangle);
}

void F_CollisionRectangleList(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const ShapeBox b = CornerBox(args);
    // Ordering is by distance from the middle of the box: corners 0, 0 and 10, 20 give 5, 10.
    QueryShapeList(result, self, args, 4, b, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2, Command_CollisionRectangle);
}

void F_CollisionCircle(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // The shape takes three arguments, so obj starts at index 3.
    QueryShape(result, self, args, 3, CircleBox(args), Command_CollisionEllipse);
}

void F_CollisionCircleList(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // The centre is read from the arguments again, since the box holds only the edges.
    QueryShapeList(result, self, args, 3, CircleBox(args), Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                   Command_CollisionEllipse);
}

void F_CollisionEllipse(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // Differs from the rectangle form just in the query; the ellipse is described by its bounding
    // box.
    QueryShape(result, self, args, 4, CornerBox(args), Command_CollisionEllipse);
}

void F_CollisionEllipseList(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const ShapeBox b = CornerBox(args);
    QueryShapeList(result, self, args, 4, b, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2, Command_CollisionEllipse);
}

void F_CollisionLine(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    QueryShape(result, self, args, 4, CornerBox(args), Command_CollisionLine);
}

void F_CollisionLineList(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const ShapeBox b = CornerBox(args);
    // Hits are ordered from the line's first point, not its middle, so the nearest to the start
    // comes first.
    QueryShapeList(result, self, args, 4, b, b.x1, b.y1, Command_CollisionLine);
}

}  // namespace

// Takes typed values, so no argument conversion is needed; it makes the same first-hit call as the
// in-place form.
CInstance* LXL_collision_point(VXObjectBase* self, VXObjectBase*, float x, float y, int32_t obj, bool prec, bool notme)
{
    return Collision_PointFirst(self, x, y, obj, prec, notme);
}

namespace {

// The counts are the shape's arguments plus three, and plus two more for the list forms: a circle
// needs 6 or 8.
const BuiltinRow kGameCollisionRows[] = {
    {"collision_point", F_CollisionPoint, 5, 0},         {"collision_point_list", F_CollisionPointList, 7, 0},
    {"collision_rectangle", F_CollisionRectangle, 7, 0}, {"collision_rectangle_list", F_CollisionRectangleList, 9, 0},
    {"collision_circle", F_CollisionCircle, 6, 0},       {"collision_circle_list", F_CollisionCircleList, 8, 0},
    {"collision_ellipse", F_CollisionEllipse, 7, 0},     {"collision_ellipse_list", F_CollisionEllipseList, 9, 0},
    {"collision_line", F_CollisionLine, 7, 0},           {"collision_line_list", F_CollisionLineList, 9, 0},
};

// Holds the in-place variant under the same name as its ordinary row, which must stay for the
// calls this one declines.
const BuiltinArgvRow kGameCollisionArgvRows[] = {
    {"collision_point", F_CollisionPointInPlace},
};

}  // namespace

// Both views refer to tables with static storage and hold no copies.
const std::span<const BuiltinRow> g_GameCollisionRows = kGameCollisionRows;
const std::span<const BuiltinArgvRow> g_GameCollisionArgvRows = kGameCollisionArgvRows;
