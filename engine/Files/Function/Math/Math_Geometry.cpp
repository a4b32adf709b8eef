// Distances, directions, vector components, dot products and angles; the
// math epsilon's pair, which the family's order puts among them.
#include "Files/Base/Geometry.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Math_Numeric.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Math/Math_Rows.h"

namespace {

// Arguments read in order, in single or double precision.
template <typename T, int N>
struct GeometryArgs {
    // Filled completely by the constructor, in argument order.
    T v[N];

    // Reads args[0] to args[N - 1] without seeing argc, so N must not exceed the argument count
    // given in the builtin's row.
    explicit GeometryArgs(const RValue* args)
    {
        for (int i = 0; i < N; ++i) {
            // Chosen at compile time by the size of T. Single precision rounds each argument
            // before any arithmetic: 16777217 becomes 16777216, so large coordinates lose their
            // last units.
            if constexpr (sizeof(T) == sizeof(float))
                v[i] = Arg_GetFloat(args, i);
            else
                v[i] = Arg_GetReal(args, i);
        }
    }
};

void F_PointDistance(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The two points are read as four floats, first point first; the rounding happens here, before
    // the distance is formed.
    const GeometryArgs<float, 4> a(args);
    Result_SetReal(result, Geometry_PointDistance(a.v[0], a.v[1], a.v[2], a.v[3]));
}

void F_PointDistance3D(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GeometryArgs<float, 6> a(args);
    Result_SetReal(result, Geometry_PointDistance3D(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5]));
}

void F_PointDirection(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GeometryArgs<float, 4> a(args);
    Result_SetReal(result, Geometry_PointDirection(a.v[0], a.v[1], a.v[2], a.v[3]));
}

void F_LengthDirX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Argument 0 is passed first and argument 1 second, as in lengthdir_y; both are rounded to
    // single precision.
    const GeometryArgs<float, 2> a(args);
    Result_SetReal(result, Geometry_LengthDirX(a.v[0], a.v[1]));
}

void F_LengthDirY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GeometryArgs<float, 2> a(args);
    Result_SetReal(result, Geometry_LengthDirY(a.v[0], a.v[1]));
}

void F_DotProduct(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Read in double precision, unlike the normalised form, so the two do not round their
    // arguments alike.
    const GeometryArgs<double, 4> a(args);
    // Pairs component 0 with 2 and 1 with 3: (1, 2, 3, 4) gives 1 * 3 + 2 * 4 = 11.
    Result_SetReal(result, a.v[0] * a.v[2] + a.v[1] * a.v[3]);
}

void F_DotProduct3D(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GeometryArgs<double, 6> a(args);
    // The first two products are added together before the third. Floating-point addition is not
    // associative, so regrouping could change the last bits. (1, 2, 3, 4, 5, 6) gives 18 + (10 +
    // 4) = 32.
    Result_SetReal(result, a.v[2] * a.v[5] + (a.v[1] * a.v[4] + a.v[0] * a.v[3]));
}

void F_DotProductNormalised(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Single precision here, where the plain dot product uses double.
    const GeometryArgs<float, 4> a(args);
    Result_SetReal(result, Geometry_DotNormalised(a.v[0], a.v[1], a.v[2], a.v[3]));
}

void F_DotProduct3DNormalised(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GeometryArgs<float, 6> a(args);
    Result_SetReal(result, Geometry_DotNormalised3D(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5]));
}

void F_MathSetEpsilon(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Leaves result untouched; the new value goes through Math_SetEpsilon rather than a direct
    // assignment.
    Math_SetEpsilon(Arg_GetReal(args, 0));
}

void F_MathGetEpsilon(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Reads the global directly, so it reports the value in force now and takes no arguments.
    Result_SetReal(result, g_MathEpsilon);
}

void F_AngleDifference(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GeometryArgs<float, 2> a(args);
    Result_SetReal(result, Geometry_AngleDifference(a.v[0], a.v[1]));
}

// The count column must match the N each handler reads, since the handlers ignore argc. Both
// spellings of normalised are separate rows with the same handler, and each takes an index of its
// own.
const BuiltinRow kMathGeometryRows[] = {
    {"point_distance", F_PointDistance, 4, BUILTIN_LIGHT},
    {"point_direction", F_PointDirection, 4, BUILTIN_LIGHT},
    {"lengthdir_x", F_LengthDirX, 2, BUILTIN_LIGHT},
    {"lengthdir_y", F_LengthDirY, 2, BUILTIN_LIGHT},
    {"point_distance_3d", F_PointDistance3D, 6, BUILTIN_LIGHT},
    {"dot_product", F_DotProduct, 4, BUILTIN_LIGHT},
    {"dot_product_normalised", F_DotProductNormalised, 4, BUILTIN_LIGHT},
    {"dot_product_normalized", F_DotProductNormalised, 4, BUILTIN_LIGHT},
    {"dot_product_3d", F_DotProduct3D, 6, BUILTIN_LIGHT},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6, BUILTIN_LIGHT},
    {"dot_product_3d_normalized", F_DotProduct3DNormalised, 6, BUILTIN_LIGHT},
    {"math_set_epsilon", F_MathSetEpsilon, 1, 0},
    {"math_get_epsilon", F_MathGetEpsilon, 0, BUILTIN_LIGHT},
    {"angle_difference", F_AngleDifference, 2, BUILTIN_LIGHT},
};

}  // namespace

// A const at namespace scope has internal linkage by default; the extern declaration in
// Math_Rows.h is what lets the registrar see this one.
const std::span<const BuiltinRow> g_MathGeometryRows = kMathGeometryRows;
