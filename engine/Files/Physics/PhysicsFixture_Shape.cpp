// A template's shape: the setters, the points of polygons and chains, and
// the shape made from those points at bind time.
#include <cstdio>

#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kShapePointCapacity = 8;
constexpr int32_t kShapeMessageSize = 1024;
// A cross product at or below this marks a concave or anti-clockwise turn.
constexpr float kShapeConvexTolerance = -0.00001f;

// Positive when d lies clockwise of e on a screen whose y axis points down: e (1, 0) and d (0, 1)
// give 1.
float ShapeFixture_Cross(b2Vec2 e, b2Vec2 d)
{
    return e.x * d.y - e.y * d.x;
}

}  // namespace

void CPhysicsFixture::ClearShape()
{
    delete shape;
    shape = nullptr;
    // The definition refers to the same shape, so it is cleared too and cannot point at the
    // deleted one. Null points afterwards also mark a shape that takes none, since only the edge,
    // polygon and chain setters allocate them.
    definition.shape = nullptr;
    MemoryManager_Free(points);
    points = nullptr;
    pointCount = 0;
    pointCapacity = 0;
}

void CPhysicsFixture::AllocatePoints(int32_t capacity)
{
    // Overwrites the pointer without freeing the old array, so ClearShape has to run first, as it
    // does in each setter that calls this.
    points = static_cast<b2Vec2*>(LX_ALLOC(uint64_t(capacity) * sizeof(b2Vec2), true));
    pointCapacity = capacity;
}

void CPhysicsFixture::SetCircleShape(float radius)
{
    ClearShape();
    auto* circle = new b2CircleShape;
    circle->m_p.SetZero();
    circle->m_radius = radius;
    shape = circle;
    definition.shape = shape;
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight)
{
    ClearShape();
    auto* box = new b2PolygonShape;
    box->SetAsBox(halfWidth, halfHeight);
    shape = box;
    definition.shape = shape;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2)
{
    ClearShape();
    AllocatePoints(2);
    points[0].Set(x1, y1);
    points[1].Set(x2, y2);
    pointCount = 2;
    auto* edge = new b2EdgeShape;
    edge->SetTwoSided(points[0], points[1]);
    shape = edge;
    definition.shape = shape;
}

void CPhysicsFixture::SetPolygonShape()
{
    ClearShape();
    AllocatePoints(kShapePointCapacity);
    // The shape stays without vertices while points are gathered; FinaliseShape fills it from the
    // array.
    shape = new b2PolygonShape;
    definition.shape = shape;
}

void CPhysicsFixture::SetChainShape(bool loop)
{
    ClearShape();
    AllocatePoints(kShapePointCapacity);
    chainLoop = loop;
    shape = new b2ChainShape;
    definition.shape = shape;
}

bool CPhysicsFixture::AddPoint(float x, float y)
{
    if (!shape) {
        Error_Print("physics_fixture_add_point called without shape having been set");
        return false;
    }
    // A box keeps no point array.
    if (!points)
        return false;
    if (shape->GetType() == b2Shape::e_polygon)
        return AddPolygonPoint(b2Vec2(x, y));
    // An edge also has a point array, but its two ends are fixed by SetEdgeShape, so it is refused
    // here.
    if (shape->GetType() != b2Shape::e_chain)
        return false;
    if (pointCount == pointCapacity) {
        // Grows by half: 8, 12, 18, 27. The integer division needs a count of at least 2 to grow
        // at all, which the starting capacity of 8 ensures.
        const int32_t capacity = pointCount * 3 / 2;
        points = static_cast<b2Vec2*>(LX_REALLOC(points, uint64_t(capacity) * sizeof(b2Vec2)));
        pointCapacity = capacity;
    }
    points[pointCount++].Set(x, y);
    return true;
}

bool CPhysicsFixture::AddPolygonPoint(b2Vec2 point)
{
    if (pointCount == kShapePointCapacity)
        return false;
    points[pointCount++] = point;
    // One or two points make no turn, so there is nothing to check yet.
    if (pointCount < 3)
        return true;
    // Tests every edge, including the closing one, against every point not on it, so a new point
    // is also checked against edges far from it. For (0, 0), (1, 0), (1, 1) the first edge gives 1
    // and passes; in the order (0, 0), (1, 1), (1, 0) it gives -1 and is refused. Points in line
    // give 0, which passes.
    for (int32_t i = 0; i < pointCount; ++i) {
        const b2Vec2 from = points[i];
        const b2Vec2 edge = points[(i + 1) % pointCount] - from;
        for (int32_t j = 0; j < pointCount; ++j) {
            if (j == i || j == (i + 1) % pointCount)
                continue;
            if (ShapeFixture_Cross(edge, points[j] - from) <= kShapeConvexTolerance) {
                Error_Print("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::FinaliseShape(const CInstance* instance)
{
    // Circles and boxes were completed by their setters and have no points; a template without a
    // shape also returns true here.
    if (!points || !shape)
        return true;
    if (shape->GetType() == b2Shape::e_polygon) {
        if (pointCount < 3) {
            char text[kShapeMessageSize];
            snprintf(text, sizeof(text), "Too few vertices in polygon shape fixture for %s",
                     Object_GetName(instance->objectIndex));
            Error_Print("%s", text);
            return false;
        }
        return Physics_SetPolygon(static_cast<b2PolygonShape*>(shape), points, pointCount);
    }
    if (shape->GetType() == b2Shape::e_chain)
        return Physics_SetChain(static_cast<b2ChainShape*>(shape), points, pointCount, chainLoop);
    // An edge was already built from its two points in SetEdgeShape.
    return true;
}
