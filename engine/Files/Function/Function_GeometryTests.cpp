/*
 * Answers script questions about points, shapes and instances. The shape tests read their
 * coordinates as floats and pass them on in order; the point tests store 1 or 0, while the
 * rectangle tests store the number they get back. The two distance functions measure from the
 * calling instance, so they first turn self into one and fall back to a fixed answer when that
 * fails. F_DistanceToObject then walks the instances its argument selects and keeps the smallest
 * distance.
 */
#include "Files/Function/Function_GeometryTests.h"

#include <algorithm>

#include "Files/Code/Arguments.h"
#include "Files/Function/Geometry_Tests.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Platform/ErrorPrint.h"

namespace {

// Arguments read in order as floats.
template <int N>
struct Floats {
    float v[N];

    explicit Floats(const RValue* args)
    {
        for (int i = 0; i < N; ++i)
            v[i] = Arg_GetFloat(args, i);
    }
};

void GeometryTests_SetTruth(RValue& result, bool value)
{
    RValue_SetReal(&result, value ? 1.0 : 0.0);
}

// Prints an error and returns null when self is not an instance, so each caller has to check
// before using the pointer.
CInstance* GeometryTests_SelfInstance(VXObjectBase* self)
{
    CInstance* instance = Instance_FromObject(self);
    if (!instance)
        Error_Print("current self is not an instance");
    return instance;
}

}  // namespace

void F_PointInRectangle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const Floats<6> a(args);
    GeometryTests_SetTruth(result, Point_InRectangle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5]));
}

void F_PointInTriangle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const Floats<8> a(args);
    GeometryTests_SetTruth(result, Point_InTriangle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7]));
}

void F_PointInCircle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const Floats<5> a(args);
    GeometryTests_SetTruth(result, Point_InCircle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4]));
}

void F_RectangleInRectangle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const Floats<8> a(args);
    // Stored as it comes, not through GeometryTests_SetTruth, so an outcome other than 0 or 1 is
    // not flattened.
    RValue_SetReal(&result, Rectangle_InRectangle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7]));
}

void F_RectangleInTriangle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const Floats<10> a(args);
    RValue_SetReal(&result, Rectangle_InTriangle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7],
                                                 a.v[8], a.v[9]));
}

void F_RectangleInCircle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const Floats<7> a(args);
    RValue_SetReal(&result, Rectangle_InCircle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6]));
}

void F_DistanceToPoint(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    CInstance* instance = GeometryTests_SelfInstance(self);
    const double x = Arg_GetReal(args, 0), y = Arg_GetReal(args, 1);
    // The fallback of 0 looks the same to the script as a real distance of 0; only the printed
    // error tells them apart.
    RValue_SetReal(&result, instance ? Instance_PointDistance(instance, x, y) : 0.0);
}

void F_DistanceToObject(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    // Both the answer when nothing matches and an upper limit: a nearest instance 2000000 away
    // still gives 1000000.
    float best = 1000000.0f;
    CInstance* instance = GeometryTests_SelfInstance(self);
    InstanceIterator it;
    InstanceIterator_Begin(&it, Arg_GetInt32(args, 0), self, other, false);
    // The instance test comes first, so without a calling instance the body never runs and the
    // starting value is returned. Otherwise the walk ends at the first null object.
    for (VXObjectBase* object; instance && (object = InstanceIterator_Get(&it)); InstanceIterator_Next(&it)) {
        CInstance* candidate = Instance_FromObject(object);
        // Objects that are not instances give null and are passed over, as are instances no longer
        // live. Distances of 40, 12 and 30 leave 12 in best.
        if (candidate && candidate->IsLive())
            best = std::min(best, Instance_BBoxDistance(candidate, instance));
    }
    RValue_SetReal(&result, best);
}
