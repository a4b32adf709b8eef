/*
 * Measures how far an instance's bounding box is from a point, from another box, or from the
 * nearest live instance of a target. Boxes marked dirty are recomputed before use, so a call can
 * change the instances it measures.
 */
#include "Files/Collision/Collision_Distance.h"

#include <algorithm>
#include <cmath>

#include "Files/Code/Value/RValueConvert.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/Instance_BoundingBox.h"

namespace {

constexpr float kNoDistance = 1000000.0f;

void RefreshBox(CInstance* instance)
{
    if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(instance, true);
}

}  // namespace

// Each axis gives 0 while the point lies between the edges. For a box from x 10 to 20, x = 25
// gives 5 and x = 7 gives -3; squaring drops the sign.
double Instance_PointDistance(CInstance* self, double x, double y)
{
    RefreshBox(self);
    const double left = self->bboxLeft, right = self->bboxRight, top = self->bboxTop, bottom = self->bboxBottom;
    const double dx = x < left ? x - left : x > right ? x - right : 0.0;
    const double dy = y < top ? y - top : y > bottom ? y - bottom : 0.0;
    return std::sqrt(dx * dx + dy * dy);
}

float Instance_BBoxDistance(CInstance* other, CInstance* self)
{
    if (!other || other == self || !other->IsLive())
        return kNoDistance;
    RefreshBox(other);
    RefreshBox(self);
    float gapX = 0.0f, gapY = 0.0f;
    if (other->bboxLeft > self->bboxRight)
        gapX = other->bboxLeft - self->bboxRight;
    else if (self->bboxLeft > other->bboxRight)
        gapX = other->bboxRight - self->bboxLeft;
    if (other->bboxTop > self->bboxBottom)
        gapY = other->bboxTop - self->bboxBottom;
    else if (self->bboxTop > other->bboxBottom)
        gapY = other->bboxBottom - self->bboxTop;
    // Gaps past the integer range truncate as the processor does.
    const int32_t ix = Real_ToInt32(gapX), iy = Real_ToInt32(gapY);
    // Gaps of 3.7 and 4.2 become 3 and 4, giving 5. The products are 64-bit because the square of
    // a large gap does not fit in 32 bits.
    return std::sqrt(float(int64_t(ix) * ix + int64_t(iy) * iy));
}

float Instance_TargetDistance(CInstance* instance, VXObjectBase* self, VXObjectBase* other, int32_t target)
{
    float best = kNoDistance;
    InstanceIterator it;
    InstanceIterator_Begin(&it, target, self, other, false);
    // A null instance ends the loop before the first candidate, which leaves the starting distance
    // as the result.
    for (VXObjectBase* object; instance && (object = InstanceIterator_Get(&it)); InstanceIterator_Next(&it)) {
        CInstance* candidate = Instance_FromObject(object);
        if (candidate && candidate->IsLive())
            best = std::min(best, Instance_BBoxDistance(candidate, instance));
    }
    return best;
}
