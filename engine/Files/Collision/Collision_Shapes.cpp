/*
 * Answers containment and overlap questions with plain float arithmetic and no shared state. The
 * rectangle tests first count corners inside the other shape or measure the nearest point, then
 * look for overlaps that leave no corner inside. Whether mere touching counts differs: rectangles
 * and circles include their borders, while the triangle test treats touching projections as apart.
 */
#include "Files/Collision/Collision_Shapes.h"

#include <algorithm>
#include <cmath>

namespace {

// Do the closed segments a-b and c-d share a point?
bool SegmentsMeet(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy)
{
    // Twice the signed area of the triangle o, p, q: the sign tells on which side of the line o-p
    // the point q lies, and 0 means on it.
    auto cross = [](float ox, float oy, float px, float py, float qx, float qy) {
        return (px - ox) * (qy - oy) - (py - oy) * (qx - ox);
    };
    auto within = [](float o, float p, float q) { return std::min(o, p) <= q && q <= std::max(o, p); };
    const float d1 = cross(cx, cy, dx, dy, ax, ay), d2 = cross(cx, cy, dx, dy, bx, by);
    const float d3 = cross(ax, ay, bx, by, cx, cy), d4 = cross(ax, ay, bx, by, dx, dy);
    // A proper crossing needs each segment's ends on opposite sides of the other. For (0,0)-(4,4)
    // and (0,4)-(4,0) the values are -16, 16, 16 and -16, so they meet.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // A zero only says that an end lies on the other's infinite line; the range checks make sure
    // that it lies within the segment.
    return (d1 == 0 && within(cx, dx, ax) && within(cy, dy, ay)) ||
        (d2 == 0 && within(cx, dx, bx) && within(cy, dy, by)) ||
        (d3 == 0 && within(ax, bx, cx) && within(ay, by, cy)) || (d4 == 0 && within(ax, bx, dx) && within(ay, by, dy));
}

struct Rect {
    float x1, y1, x2, y2;
};

Rect Normalised(float x1, float y1, float x2, float y2)
{
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

bool Contains(const Rect& r, float x, float y)
{
    return r.x1 <= x && x <= r.x2 && r.y1 <= y && y <= r.y2;
}

bool EdgesCross(const Rect& a, const Rect& b)
{
    const float ax[4] = {a.x1, a.x2, a.x2, a.x1}, ay[4] = {a.y1, a.y1, a.y2, a.y2};
    const float bx[4] = {b.x1, b.x2, b.x2, b.x1}, by[4] = {b.y1, b.y1, b.y2, b.y2};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (SegmentsMeet(ax[i], ay[i], ax[(i + 1) % 4], ay[(i + 1) % 4], bx[j], by[j], bx[(j + 1) % 4],
                             by[(j + 1) % 4]))
                return true;
        }
    }
    return false;
}

}  // namespace

bool Point_InRectangle(float px, float py, float x1, float y1, float x2, float y2)
{
    return x1 <= px && px <= x2 && y1 <= py && py <= y2;
}

bool Point_InCircle(float px, float py, float cx, float cy, float r)
{
    const float dx = px - cx, dy = py - cy;
    const float squared = dx * dx + dy * dy;
    return float(std::sqrt(double(squared))) <= r;
}

// Solves for the point as vertex 1 plus s times the edge to vertex 3 plus t times the edge to
// vertex 2. For (0,0), (4,0), (0,4) the point (1,1) gives s = t = 0.25 and is inside; (2,2) gives
// a sum of 1 and is outside.
bool Point_InTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3)
{
    const float ux = x3 - x1, uy = y3 - y1, vx = x2 - x1, vy = y2 - y1, wx = px - x1, wy = py - y1;
    const float uu = ux * ux + uy * uy, uv = ux * vx + uy * vy, vv = vx * vx + vy * vy;
    const float wu = wx * ux + wy * uy, wv = wx * vx + wy * vy;
    const float factor = 1.0f / (vv * uu - uv * uv);
    const float s = (vv * wu - wv * uv) * factor;
    const float t = (uu * wv - wu * uv) * factor;
    return s >= 0 && t >= 0 && s + t < 1;
}

int Rectangle_InRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2)
{
    const Rect s = Normalised(sx1, sy1, sx2, sy2), d = Normalised(dx1, dy1, dx2, dy2);
    const float sx[4] = {s.x1, s.x2, s.x2, s.x1}, sy[4] = {s.y1, s.y1, s.y2, s.y2};
    int inside = 0;
    for (int i = 0; i < 4; ++i)
        inside += Contains(d, sx[i], sy[i]) ? 1 : 0;
    if (inside == 4)
        return 1;
    // Corners alone miss a cross-shaped overlap, such as a wide flat rectangle over a tall thin
    // one, so the edges are tested last.
    if (inside > 0 || Contains(s, d.x1, d.y1) || Contains(s, d.x2, d.y1) || Contains(s, d.x2, d.y2) ||
        Contains(s, d.x1, d.y2) || EdgesCross(s, d))
        return 2;
    return 0;
}

// Needs sx1 <= sx2 and sy1 <= sy2, which std::clamp requires. The clamped centre is the
// rectangle's nearest point; a distance equal to the radius still counts as overlapping.
int Rectangle_InCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float r)
{
    const float nx = std::clamp(cx, sx1, sx2), ny = std::clamp(cy, sy1, sy2);
    auto squared = [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    const float rr = r * r;
    if (rr < squared(nx, ny))
        return 0;
    const bool all = squared(sx1, sy1) <= rr && squared(sx2, sy1) <= rr && squared(sx2, sy2) <= rr &&
        squared(sx1, sy2) <= rr;
    return all ? 1 : 2;
}

// The axis need not have unit length as long as both shapes are projected on the same one. At
// least one point is required.
void Polygon_ProjectOnAxis(const float* xs, const float* ys, int count, float ax, float ay, float* min, float* max)
{
    *min = *max = xs[0] * ax + ys[0] * ay;
    for (int i = 1; i < count; ++i) {
        const float d = xs[i] * ax + ys[i] * ay;
        *min = std::min(*min, d);
        *max = std::max(*max, d);
    }
}

int Rectangle_InTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2, float x3,
                         float y3)
{
    const float rx[4] = {sx1, sx2, sx2, sx1}, ry[4] = {sy1, sy1, sy2, sy2};
    int inside = 0;
    for (int i = 0; i < 4; ++i)
        inside += Point_InTriangle(rx[i], ry[i], x1, y1, x2, y2, x3, y3) ? 1 : 0;
    if (inside == 4)
        return 1;
    if (inside > 0)
        return 2;
    const float tx[3] = {x1, x2, x3}, ty[3] = {y1, y2, y3};
    const float axes[5][2] = {{0, 1}, {1, 0}, {-(y2 - y1), x2 - x1}, {-(y3 - y2), x3 - x2}, {-(y1 - y3), x1 - x3}};
    // With no corner inside, the shapes are apart if their projections are disjoint on one of
    // these axes: the rectangle's two directions and the normals of the three triangle edges.
    for (const auto& axis : axes) {
        float tmin, tmax, rmin, rmax;
        Polygon_ProjectOnAxis(tx, ty, 3, axis[0], axis[1], &tmin, &tmax);
        Polygon_ProjectOnAxis(rx, ry, 4, axis[0], axis[1], &rmin, &rmax);
        if (tmin >= rmax || rmin >= tmax)
            return 0;
    }
    return 2;
}
