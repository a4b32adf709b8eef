// Shapes, masses and densities through the layer: the values the library's
// assertions would reject are reported and never reach it.
#include <algorithm>
#include <cmath>

#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/Box2D/Physics_Library.h"

namespace {

float PhysicsShape_Cross(b2Vec2 o, b2Vec2 a, b2Vec2 b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The corners of the points' hull after the library's welding, collinear
// points not counted; at most 8 points.
int32_t PhysicsShape_HullCorners(const b2Vec2* points, int32_t count)
{
    b2Vec2 kept[b2_maxPolygonVertices];
    int32_t n = 0;
    const float weld = 0.5f * b2_linearSlop;
    for (int32_t i = 0; i < count; ++i) {
        const bool near = std::any_of(kept, kept + n,
                                      [&](b2Vec2 k) { return b2DistanceSquared(points[i], k) < weld * weld; });
        if (!near)
            kept[n++] = points[i];
    }
    if (n < 3)
        return n;
    // By x, then y: an insertion sort of at most 8 points.
    for (int32_t i = 1; i < n; ++i) {
        const b2Vec2 p = kept[i];
        int32_t j = i;
        for (; j > 0 && (kept[j - 1].x > p.x || (kept[j - 1].x == p.x && kept[j - 1].y > p.y)); --j)
            kept[j] = kept[j - 1];
        kept[j] = p;
    }
    b2Vec2 hull[2 * b2_maxPolygonVertices];
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        while (k >= 2 && PhysicsShape_Cross(hull[k - 2], hull[k - 1], kept[i]) <= 0.0f)
            --k;
        hull[k++] = kept[i];
    }
    for (int32_t i = n - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && PhysicsShape_Cross(hull[k - 2], hull[k - 1], kept[i]) <= 0.0f)
            --k;
        hull[k++] = kept[i];
    }
    return k - 1;
}

bool PhysicsShape_NeighboursApart(const b2Vec2* points, int32_t count)
{
    for (int32_t i = 1; i < count; ++i) {
        if (b2DistanceSquared(points[i - 1], points[i]) <= b2_linearSlop * b2_linearSlop)
            return false;
    }
    return true;
}

}  // namespace

bool Physics_SetPolygon(b2PolygonShape* shape, const b2Vec2* points, int32_t count)
{
    if (!Physics_Check(3 <= count && count <= b2_maxPolygonVertices, L"3 <= count && count <= b2_maxPolygonVertices"))
        return false;
    if (!Physics_Check(PhysicsShape_HullCorners(points, count) >= 3, L"m >= 3"))
        return false;
    shape->Set(points, count);
    return true;
}

bool Physics_SetChain(b2ChainShape* shape, const b2Vec2* points, int32_t count, bool loop)
{
    if (!Physics_Check(count >= (loop ? 3 : 2), loop ? L"count >= 3" : L"count >= 2"))
        return false;
    if (!Physics_Check(PhysicsShape_NeighboursApart(points, count),
                       L"b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop"))
        return false;
    shape->Clear();
    if (loop) {
        shape->CreateLoop(points, count);
        return true;
    }
    // The ghost vertices continue the end edges straight on, as an open chain without neighbours.
    const b2Vec2 previous = 2.0f * points[0] - points[1];
    const b2Vec2 next = 2.0f * points[count - 1] - points[count - 2];
    shape->CreateChain(points, count, previous, next);
    return true;
}

void Physics_SetMassData(b2Body* body, const b2MassData& data)
{
    const bool turns = data.I > 0.0f && !body->IsFixedRotation();
    const float mass = data.mass > 0.0f ? data.mass : 1.0f;
    if (turns && !Physics_Check(data.I - mass * b2Dot(data.center, data.center) > 0.0f, L"m_I > 0.0f"))
        return;
    body->SetMassData(&data);
}

void Physics_SetFixtureDensity(b2Fixture* fixture, float density)
{
    if (!Physics_Check(b2IsValid(density) && density >= 0.0f, L"b2IsValid(density) && density >= 0.0f"))
        return;
    fixture->SetDensity(density);
}
