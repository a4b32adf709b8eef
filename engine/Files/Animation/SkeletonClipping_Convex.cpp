// Splitting a clipping polygon into convex parts: ear clipping into
// triangles, each merged into the part before it while that stays convex.
#include <cstring>

#include "Files/Animation/SkeletonClipping.h"

namespace {

// A view of the caller's x, y pairs, addressed by point index. Coordinates are widened to double
// so that the products in Turn and SignedArea lose less to rounding.
struct Points {
    const float* xy;

    double X(int32_t i) const { return xy[2 * i]; }
    double Y(int32_t i) const { return xy[2 * i + 1]; }
    // Positive when a, b, c turn counter-clockwise.
    double Turn(int32_t a, int32_t b, int32_t c) const
    {
        // The cross product of a-b and b-c, twice the triangle's signed area: (0,0), (4,0), (4,3)
        // give 4 * 3 - 0 * 0 = 12. Zero means the three lie on one line.
        return (X(b) - X(a)) * (Y(c) - Y(b)) - (Y(b) - Y(a)) * (X(c) - X(b));
    }
};

double SignedArea(const Points& points, int32_t count)
{
    // The shoelace sum, with j trailing i by one and starting at the last point to close the ring.
    // Positive for counter-clockwise; no points give 0.
    double area = 0.0;
    for (int32_t i = 0, j = count - 1; i < count; j = i++)
        area += points.X(j) * points.Y(i) - points.X(i) * points.Y(j);
    return area / 2.0;
}

bool InTriangle(const Points& points, int32_t p, int32_t a, int32_t b, int32_t c)
{
    // Needs a, b, c counter-clockwise. Points on an edge or corner count as inside.
    return points.Turn(a, b, p) >= 0 && points.Turn(b, c, p) >= 0 && points.Turn(c, a, p) >= 0;
}

bool IsConvex(const Points& points, const int32_t* order, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        // Straight runs (a turn of 0) are allowed; one right turn is enough to fail.
        if (points.Turn(order[(i + count - 1) % count], order[i], order[(i + 1) % count]) < 0)
            return false;
    }
    return true;
}

// The part being built is kept as point indices, so that TryJoin can match shared edges by index;
// Flush turns it into coordinates.
struct Splitter {
    Points points;
    SkeletonArray<float>* parts;
    SkeletonArray<int32_t>* partEnds;
    SkeletonArray<int32_t> part;
};

bool Flush(Splitter& splitter)
{
    SkeletonArray<int32_t>& part = splitter.part;
    for (int32_t i = 0; i < part.count; ++i) {
        if (!SkeletonArray_Push(splitter.parts, float(splitter.points.X(part.items[i]))) ||
            !SkeletonArray_Push(splitter.parts, float(splitter.points.Y(part.items[i]))))
            return false;
    }
    part.count = 0;
    // The end is the float count so far, so a first part of four points ends at 8. Emptying the
    // part above lets the next one reuse its storage.
    return SkeletonArray_Push(splitter.partEnds, splitter.parts->count);
}

// Joins the counter-clockwise triangle to the current part across a shared
// edge when both ends of that edge stay convex.
bool TryJoin(Splitter& splitter, const int32_t triangle[3])
{
    SkeletonArray<int32_t>& part = splitter.part;
    const int32_t n = part.count;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t u = part.items[k];
        const int32_t v = part.items[(k + 1) % n];
        for (int32_t e = 0; e < 3; ++e) {
            // Both rings run counter-clockwise, so a shared edge is u to v in the part and v to u
            // in the triangle.
            if (triangle[e] != v || triangle[(e + 1) % 3] != u)
                continue;
            const int32_t w = triangle[(e + 2) % 3];
            const Points& points = splitter.points;
            // The new corner w goes between u and v, so only the turns at u and v change in a way
            // that could break convexity.
            if (points.Turn(part.items[(k + n - 1) % n], u, w) < 0 || points.Turn(w, v, part.items[(k + 2) % n]) < 0)
                return false;
            // The pushed 0 only makes room for one more. With k = 0, the part 5 6 7 and w = 9
            // become 5 9 6 7.
            if (!SkeletonArray_Push(&part, 0))
                return false;
            memmove(part.items + k + 2, part.items + k + 1, sizeof(int32_t) * size_t(n - k - 1));
            part.items[k + 1] = w;
            return true;
        }
    }
    return false;
}

bool AddTriangle(Splitter& splitter, int32_t a, int32_t b, int32_t c)
{
    const int32_t triangle[3] = {a, b, c};
    // Only the part in hand is tried. When the triangle doesn't fit, that part is written out for
    // good and the triangle starts a new one.
    if (splitter.part.count > 0 && TryJoin(splitter, triangle))
        return true;
    if (splitter.part.count > 0 && !Flush(splitter))
        return false;
    return SkeletonArray_Push(&splitter.part, a) && SkeletonArray_Push(&splitter.part, b) &&
        SkeletonArray_Push(&splitter.part, c);
}

// The vertex of the ring to cut off next: a convex one with no other vertex
// in its triangle; for a ring that has none (it crosses itself), the first
// convex one, else the first.
int32_t FindEar(const Points& points, const int32_t* ring, int32_t count)
{
    int32_t convex = -1;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t a = ring[(k + count - 1) % count];
        const int32_t b = ring[k];
        const int32_t c = ring[(k + 1) % count];
        // Reflex and straight corners cannot be ears, and InTriangle relies on the strict left
        // turn.
        if (points.Turn(a, b, c) <= 0)
            continue;
        if (convex < 0)
            convex = k;
        bool empty = true;
        for (int32_t j = 0; j < count && empty; ++j) {
            const int32_t p = ring[j];
            // The corners are skipped by index, so another vertex at the same place as a corner
            // still counts as inside and rules the ear out.
            empty = p == a || p == b || p == c || !InTriangle(points, p, a, b, c);
        }
        if (empty)
            return k;
    }
    return convex < 0 ? 0 : convex;
}

bool EarClip(Splitter& splitter, int32_t* ring, int32_t count)
{
    // Each round removes one vertex, and FindEar always names one, so the loop ends: five points
    // give two ears and the last triangle.
    while (count > 3) {
        const int32_t k = FindEar(splitter.points, ring, count);
        if (!AddTriangle(splitter, ring[(k + count - 1) % count], ring[k], ring[(k + 1) % count]))
            return false;
        // Closes the gap in the caller's index array, which is used up by this.
        memmove(ring + k, ring + k + 1, sizeof(int32_t) * size_t(count - k - 1));
        --count;
    }
    // AddTriangle leaves its part pending, so the last one has to be flushed here.
    return AddTriangle(splitter, ring[0], ring[1], ring[2]) && Flush(splitter);
}

}  // namespace

bool SkeletonClipping_ConvexParts(const float* polygon, int32_t points, SkeletonArray<float>* parts,
                                  SkeletonArray<int32_t>* partEnds, SkeletonArray<int32_t>* indices)
{
    Splitter splitter{{polygon}, parts, partEnds, {}};
    const double area = SignedArea(splitter.points, points);
    // Nothing is appended and the answer is still true: a polygon without area is no failure.
    if (points < 3 || area == 0.0)
        return true;
    indices->count = 0;
    for (int32_t i = 0; i < points; ++i) {
        // A clockwise polygon is walked backwards, since all the steps below expect
        // counter-clockwise order: four points become 3 2 1 0.
        if (!SkeletonArray_Push(indices, area > 0 ? i : points - 1 - i))
            return false;
    }
    bool made = true;
    // An already convex polygon is kept whole as a single part, which spares ClipTriangles the
    // extra passes.
    if (IsConvex(splitter.points, indices->items, points)) {
        for (int32_t i = 0; made && i < points; ++i)
            made = SkeletonArray_Push(&splitter.part, indices->items[i]);
        made = made && Flush(splitter);
    } else {
        made = EarClip(splitter, indices->items, points);
    }
    // Freed on success and failure alike. After a failure the output may hold some of the parts,
    // so the caller has to discard them.
    SkeletonArray_Free(&splitter.part);
    return made;
}
