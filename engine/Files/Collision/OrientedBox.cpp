/*
 * Tests rotated boxes by separating axes: two convex shapes are apart when their projections on
 * some edge normal do not overlap. Each test projects both shapes on the candidate axes and
 * returns false at the first gap. Projections that merely touch count as a gap, so contact along a
 * border is no overlap.
 */
#include "Files/Collision/OrientedBox.h"

#include <algorithm>
#include <cmath>

namespace {

struct Interval {
    float min, max;
};

// The unit normal of the edge: from (0, 0) to (3, 4) the length is 5 and the result (-0.8, 0.6).
// The points must differ, since the length divides.
CollisionPointF EdgeAxis(CollisionPointF p, CollisionPointF q)
{
    const float ex = q.x - p.x, ey = q.y - p.y;
    const float length = std::sqrt(ex * ex + ey * ey);
    return {-ey / length, ex / length};
}

float Dot(CollisionPointF axis, CollisionPointF p)
{
    return axis.x * p.x + axis.y * p.y;
}

template <int N>
Interval Project(CollisionPointF axis, const CollisionPointF (&points)[N])
{
    Interval r{Dot(axis, points[0]), Dot(axis, points[0])};
    for (int i = 1; i < N; ++i) {
        const float d = Dot(axis, points[i]);
        r.min = std::min(r.min, d);
        r.max = std::max(r.max, d);
    }
    return r;
}

}  // namespace

bool OrientedBox_ContainsPoint(const OrientedBox& box, CollisionPointF point)
{
    // Two neighbouring edges are enough, because opposite edges of a box are parallel and share a
    // normal. The corners must therefore be stored in order around the box.
    for (int e = 0; e < 2; ++e) {
        const CollisionPointF axis = EdgeAxis(box.corners[e], box.corners[e + 1]);
        const Interval b = Project(axis, box.corners);
        const float p = Dot(axis, point);
        if (p >= b.max || p <= b.min)
            return false;
    }
    return true;
}

bool OrientedBox_OverlapsSegment(const OrientedBox& box, CollisionPointF a, CollisionPointF b)
{
    const CollisionPointF axes[3] = {EdgeAxis(box.corners[0], box.corners[1]), EdgeAxis(box.corners[1], box.corners[2]),
                                     EdgeAxis(a, b)};
    const CollisionPointF ends[2] = {a, b};
    for (const CollisionPointF& axis : axes) {
        const Interval bi = Project(axis, box.corners);
        const Interval si = Project(axis, ends);
        if (bi.max <= si.min || si.max <= bi.min)
            return false;
    }
    return true;
}

// Scales x so that the ellipse becomes a circle: rx = 4 and ry = 2 give k = 0.5 and radius 2. The
// axes must be taken after scaling, as it changes the box's angles. rx must not be 0.
bool OrientedBox_OverlapsEllipse(const OrientedBox& box, CollisionPointF centre, float rx, float ry)
{
    const float k = std::fabs(ry / rx);
    const float r = std::fabs(ry);
    OrientedBox scaled = box;
    for (CollisionPointF& c : scaled.corners)
        c.x *= k;
    centre.x *= k;
    for (int e = 0; e < 2; ++e) {
        const CollisionPointF axis = EdgeAxis(scaled.corners[e], scaled.corners[e + 1]);
        const Interval b = Project(axis, scaled.corners);
        const float p = Dot(axis, centre);
        if (p - r >= b.max || p + r <= b.min)
            return false;
    }
    return true;
}

bool OrientedBox_Overlaps(const OrientedBox& a, const OrientedBox& b)
{
    const OrientedBox* boxes[2] = {&a, &b};
    for (const OrientedBox* owner : boxes) {
        for (int e = 0; e < 2; ++e) {
            const CollisionPointF axis = EdgeAxis(owner->corners[e], owner->corners[e + 1]);
            const Interval ia = Project(axis, a.corners);
            const Interval ib = Project(axis, b.corners);
            if (ia.max <= ib.min || ia.min >= ib.max)
                return false;
        }
    }
    return true;
}
