/*
 * Turns script arguments into plain numbers, runs a geometry calculation on them and stores the
 * answer as a real. Most functions read floats and leave the work to the Geometry_ functions; the
 * two plain dot products are computed in place in double precision. Nothing is kept between calls.
 * The argument count is not checked, so the caller must supply as many values as each function's
 * ArgList names.
 */
#include "Files/Function/Function_Geometry.h"

#include "Files/Base/Geometry.h"
#include "Files/Code/Arguments.h"

namespace {

// Arguments read in order, in single or double precision.
template <typename T, int N>
struct ArgList {
    // Element i holds script argument i, so the order in the script call is the order of the
    // indices below.
    T v[N];

    explicit ArgList(const RValue* args)
    {
        for (int i = 0; i < N; ++i) {
            // The choice goes by size, not by type: any 4-byte T would be read through
            // Arg_GetFloat. Only float and double are used here.
            if constexpr (sizeof(T) == sizeof(float))
                v[i] = Arg_GetFloat(args, i);
            else
                v[i] = Arg_GetReal(args, i);
        }
    }
};

// Widening to double is exact but brings back no precision: a float result of 0.1 reaches the
// script as about 0.1000000015.
void SetFloat(RValue& result, float value)
{
    RValue_SetReal(&result, double(value));
}

}  // namespace

void F_PointDistance(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const ArgList<float, 4> a(args);
    SetFloat(result, Geometry_PointDistance(a.v[0], a.v[1], a.v[2], a.v[3]));
}

void F_PointDistance3D(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const ArgList<float, 6> a(args);
    SetFloat(result, Geometry_PointDistance3D(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5]));
}

void F_PointDirection(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const ArgList<float, 4> a(args);
    SetFloat(result, Geometry_PointDirection(a.v[0], a.v[1], a.v[2], a.v[3]));
}

void F_LengthDirX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const ArgList<float, 2> a(args);
    SetFloat(result, Geometry_LengthDirX(a.v[0], a.v[1]));
}

void F_LengthDirY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const ArgList<float, 2> a(args);
    SetFloat(result, Geometry_LengthDirY(a.v[0], a.v[1]));
}

void F_DotProduct(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const ArgList<double, 4> a(args);
    // The first vector is arguments 0 and 1, the second 2 and 3: (1, 2) and (3, 4) give 1*3 + 2*4
    // = 11.
    RValue_SetReal(&result, a.v[0] * a.v[2] + a.v[1] * a.v[3]);
}

void F_DotProduct3D(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const ArgList<double, 6> a(args);
    // Vectors are arguments 0 to 2 and 3 to 5: (1, 2, 3) and (4, 5, 6) give 18 + (10 + 4) = 32.
    // The brackets fix the order of the additions, and regrouping them can change the last bits of
    // the result.
    RValue_SetReal(&result, a.v[2] * a.v[5] + (a.v[1] * a.v[4] + a.v[0] * a.v[3]));
}

void F_DotProductNormalised(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const ArgList<float, 4> a(args);
    SetFloat(result, Geometry_DotNormalised(a.v[0], a.v[1], a.v[2], a.v[3]));
}

void F_DotProduct3DNormalised(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const ArgList<float, 6> a(args);
    SetFloat(result, Geometry_DotNormalised3D(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5]));
}

void F_AngleDifference(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const ArgList<float, 2> a(args);
    SetFloat(result, Geometry_AngleDifference(a.v[0], a.v[1]));
}
