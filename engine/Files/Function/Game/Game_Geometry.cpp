// Points in rectangles, triangles and circles, and how a rectangle lies
// against another shape.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Collision/Collision_Shapes.h"
#include "Files/Function/Game/Game_Rows.h"

namespace {

// Arguments read in order as floats.
template <int N>
struct FloatArgs {
    // The arguments as floats, at the same positions as in the script call.
    float v[N];

    // Reads exactly N values with no check against argc, so N must not be larger than the argument
    // count in the builtin's row.
    explicit FloatArgs(const RValue* args)
    {
        for (int i = 0; i < N; ++i)
            v[i] = Arg_GetFloat(args, i);
    }
};

void F_PointInRectangle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const FloatArgs<6> a(args);
    // The test yields a bool, which is stored as a real 1 or 0. The values are passed in script
    // order, so the script's argument order is that of Point_InRectangle.
    Result_SetReal(result, Point_InRectangle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5]) ? 1.0 : 0.0);
}

void F_PointInTriangle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const FloatArgs<8> a(args);
    const bool inside = Point_InTriangle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7]);
    Result_SetReal(result, inside ? 1.0 : 0.0);
}

void F_PointInCircle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const FloatArgs<5> a(args);
    Result_SetReal(result, Point_InCircle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4]) ? 1.0 : 0.0);
}

void F_RectangleInRectangle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const FloatArgs<8> a(args);
    // Unlike the point tests, the rectangle tests hand their result on as a number and do not
    // reduce it to 1 or 0, so a script can tell more than two outcomes apart.
    Result_SetReal(result, Rectangle_InRectangle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7]));
}

void F_RectangleInTriangle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const FloatArgs<10> a(args);
    // Ten values: four for the rectangle, then six for the three corners of the triangle.
    Result_SetReal(
        result, Rectangle_InTriangle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7], a.v[8], a.v[9]));
}

void F_RectangleInCircle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const FloatArgs<7> a(args);
    Result_SetReal(result, Rectangle_InCircle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6]));
}

// Each count equals the N of the FloatArgs its function builds: point_in_triangle has 2 + 6 = 8,
// rectangle_in_circle 4 + 3 = 7. Change both together, or the constructor reads past the passed
// arguments.
const BuiltinRow kGameGeometryRows[] = {
    {"point_in_rectangle", F_PointInRectangle, 6, 0},
    {"point_in_triangle", F_PointInTriangle, 8, 0},
    {"point_in_circle", F_PointInCircle, 5, 0},
    {"rectangle_in_rectangle", F_RectangleInRectangle, 8, 0},
    {"rectangle_in_triangle", F_RectangleInTriangle, 10, 0},
    {"rectangle_in_circle", F_RectangleInCircle, 7, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_GameGeometryRows = kGameGeometryRows;
