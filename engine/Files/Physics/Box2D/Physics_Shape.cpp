// Shapes, masses and densities through the layer: the values the library's
// assertions would reject are reported and never reach it.
#include <algorithm>
#include <cmath>

#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/Box2D/Physics_Library.h"

namespace {

// Coordinates (metres) within the limit keep the products of two
// differences, which the library's hull and area sums make, finite.
const wchar_t* const kPhysicsShapeExtentText = L"b2IsValid(v) && b2Abs(v) <= 1e18";

bool PhysicsShape_Within(b2Vec2 v)
{
    return Physics_WithinVec(v);
}

bool PhysicsShape_AllWithin(const b2Vec2* points, int32_t count)
{
    return std::all_of(points, points + count, PhysicsShape_Within);
}

// The library's hull of at most 8 points: welded, then wrapped from the
// rightmost (lowest) point, collinear points left out; the same float
// arithmetic, so the corners and their order are the ones it makes.
int32_t PhysicsShape_Hull(const b2Vec2* points, int32_t count, b2Vec2* hull)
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
    int32_t first = 0;
    for (int32_t i = 1; i < n; ++i) {
        if (kept[i].x > kept[first].x || (kept[i].x == kept[first].x && kept[i].y < kept[first].y))
            first = i;
    }
    int32_t m = 0;
    for (int32_t at = first; m < n;) {
        hull[m++] = kept[at];
        int32_t next = 0;
        for (int32_t j = 1; j < n; ++j) {
            if (next == at) {
                next = j;
                continue;
            }
            const b2Vec2 r = kept[next] - kept[at];
            const b2Vec2 v = kept[j] - kept[at];
            const float c = b2Cross(r, v);
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared()))
                next = j;
        }
        at = next;
        if (at == first)
            return m;
    }
    // Rounding kept the wrap from closing: no hull the library could use.
    return 0;
}

// The polygon's area as the library sums it, in triangles
// from the first vertex.
float PhysicsShape_Area(const b2Vec2* vertices, int32_t count)
{
    float area = 0.0f;
    const b2Vec2 s = vertices[0];
    for (int32_t i = 0; i < count; ++i) {
        const b2Vec2 e1 = vertices[i] - s;
        const b2Vec2 e2 = (i + 1 < count ? vertices[i + 1] : vertices[0]) - s;
        area += 0.5f * b2Cross(e1, e2);
    }
    return area;
}

bool PhysicsShape_NeighboursApart(const b2Vec2* points, int32_t count)
{
    for (int32_t i = 1; i < count; ++i) {
        if (b2DistanceSquared(points[i - 1], points[i]) <= b2_linearSlop * b2_linearSlop)
            return false;
    }
    return true;
}

// The sums the library makes of a dynamic body's fixtures for its mass.
struct PhysicsMassSum {
    float mass = 0.0f;
    b2Vec2 moment{0.0f, 0.0f};
    float inertia = 0.0f;
};

bool PhysicsShape_Finite(const b2Shape* shape)
{
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        const auto* circle = static_cast<const b2CircleShape*>(shape);
        return PhysicsShape_Within(circle->m_p) && PhysicsShape_Within(b2Vec2(circle->m_radius, 0.0f));
    }
    case b2Shape::e_edge: {
        const auto* edge = static_cast<const b2EdgeShape*>(shape);
        return PhysicsShape_Within(edge->m_vertex1) && PhysicsShape_Within(edge->m_vertex2);
    }
    case b2Shape::e_polygon: {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        return PhysicsShape_AllWithin(polygon->m_vertices, polygon->m_count);
    }
    case b2Shape::e_chain: {
        const auto* chain = static_cast<const b2ChainShape*>(shape);
        return PhysicsShape_AllWithin(chain->m_vertices, chain->m_count);
    }
    default:
        return true;
    }
}

// Adds a fixture's mass as the library would; false, after the report, for
// a polygon too small for the library's mass computation.
bool PhysicsMass_Add(PhysicsMassSum& sum, const b2Shape* shape, float density)
{
    if (density == 0.0f)
        return true;
    if (shape->GetType() == b2Shape::e_polygon) {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        if (!Physics_Check(PhysicsShape_Area(polygon->m_vertices, polygon->m_count) > b2_epsilon, L"area > b2_epsilon"))
            return false;
    }
    b2MassData data;
    shape->ComputeMass(&data, density);
    sum.mass += data.mass;
    sum.moment += data.mass * data.center;
    sum.inertia += data.I;
    return true;
}

// A mass as the library takes it (1 for none) and its inverse within the limit.
bool PhysicsMass_Bounded(float mass)
{
    const float taken = mass > 0.0f ? mass : 1.0f;
    return Physics_Check(Physics_Within(taken) && Physics_Within(1.0f / taken),
                         L"b2Abs(m_mass) <= 1e18 && b2Abs(m_invMass) <= 1e18");
}

// An inertia about the centre of mass, when there is one, positive with an
// inverse within the limit.
bool PhysicsMass_TurnsBounded(float inertia)
{
    return Physics_Check(inertia > 0.0f, L"m_I > 0.0f") &&
        Physics_Check(Physics_Within(1.0f / inertia), L"b2Abs(m_invI) <= 1e18");
}

// The library's inertia about the centre of mass must stay positive; the
// sums must be numbers for the body to move at all, and within the limit
// for its solver not to overflow.
bool PhysicsMass_Check(const PhysicsMassSum& sum)
{
    const bool finite = std::isfinite(sum.mass) && sum.moment.IsValid() && std::isfinite(sum.inertia);
    if (!Physics_Check(finite, L"b2IsValid(massData.mass) && b2IsValid(massData.I)"))
        return false;
    if (!PhysicsMass_Bounded(sum.mass))
        return false;
    if (sum.inertia <= 0.0f)
        return true;
    const float mass = sum.mass > 0.0f ? sum.mass : 1.0f;
    const b2Vec2 center = sum.mass > 0.0f ? (1.0f / sum.mass) * sum.moment : sum.moment;
    return PhysicsMass_TurnsBounded(sum.inertia - mass * b2Dot(center, center));
}

// The sums of the body's fixtures, `replaced` left out.
bool PhysicsMass_SumOf(const b2Body* body, const b2Fixture* replaced, PhysicsMassSum* sum)
{
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        if (fixture != replaced && !PhysicsMass_Add(*sum, fixture->GetShape(), fixture->GetDensity()))
            return false;
    }
    return true;
}

// The mass the library makes of the sums for a dynamic body.
PhysicsBodyMass PhysicsMass_Taken(const PhysicsMassSum& sum, bool fixedRotation)
{
    const float mass = sum.mass > 0.0f ? sum.mass : 1.0f;
    const b2Vec2 centre = sum.mass > 0.0f ? (1.0f / sum.mass) * sum.moment : sum.moment;
    const float inertia = fixedRotation || sum.inertia <= 0.0f ? 0.0f : sum.inertia - mass * b2Dot(centre, centre);
    return {1.0f / mass, inertia > 0.0f ? 1.0f / inertia : 0.0f, centre};
}

// A body whose fixtures' sums change: its joints must take the mass the
// library will make of them (a bare body becomes dynamic with a density).
bool PhysicsMass_JointsTake(const b2Body* body, const PhysicsMassSum& sum, float density)
{
    const bool dynamic = body->GetType() == b2_dynamicBody || (!body->GetFixtureList() && density > 0.0f);
    if (!dynamic || !body->GetJointList())
        return true;
    return Physics_JointsTakeMass(body, PhysicsMass_Taken(sum, body->IsFixedRotation()));
}

bool PhysicsMass_FixtureTaken(const b2Body* body, const b2Fixture* replaced, const b2Shape* shape, float density)
{
    if (!Physics_Check(PhysicsShape_Finite(shape), kPhysicsShapeExtentText))
        return false;
    PhysicsMassSum sum;
    return PhysicsMass_SumOf(body, replaced, &sum) && PhysicsMass_Add(sum, shape, density) && PhysicsMass_Check(sum) &&
        PhysicsMass_JointsTake(body, sum, density);
}

bool PhysicsShape_SetPolygon(b2PolygonShape* shape, const b2Vec2* points, int32_t count)
{
    if (!Physics_Check(3 <= count && count <= b2_maxPolygonVertices, L"3 <= count && count <= b2_maxPolygonVertices"))
        return false;
    if (!Physics_Check(PhysicsShape_AllWithin(points, count), kPhysicsShapeExtentText))
        return false;
    b2Vec2 hull[b2_maxPolygonVertices];
    const int32_t corners = PhysicsShape_Hull(points, count, hull);
    if (!Physics_Check(corners >= 3, L"m >= 3"))
        return false;
    if (!Physics_Check(PhysicsShape_Area(hull, corners) > b2_epsilon, L"area > b2_epsilon"))
        return false;
    shape->Set(points, count);
    return true;
}

bool PhysicsShape_SetChain(b2ChainShape* shape, const b2Vec2* points, int32_t count, bool loop)
{
    if (!Physics_Check(count >= (loop ? 3 : 2), loop ? L"count >= 3" : L"count >= 2"))
        return false;
    // A NaN is apart from everything by the distance test below.
    if (!Physics_Check(PhysicsShape_AllWithin(points, count), kPhysicsShapeExtentText))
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

bool PhysicsMass_SetData(b2Body* body, const b2MassData& data)
{
    const bool numbers = std::isfinite(data.mass) && data.center.IsValid() && std::isfinite(data.I);
    if (!Physics_Check(numbers, L"b2IsValid(massData->mass) && massData->center.IsValid() && b2IsValid(massData->I)"))
        return false;
    // The library takes a mass that is not positive as 1, and an inertia
    // that is not positive as none; what it takes must have an inverse.
    const float mass = data.mass > 0.0f ? data.mass : 1.0f;
    if (!PhysicsMass_Bounded(data.mass) || !Physics_Check(Physics_WithinVec(data.center), kPhysicsShapeExtentText))
        return false;
    const bool turns = data.I > 0.0f && !body->IsFixedRotation();
    const float inertia = turns ? data.I - mass * b2Dot(data.center, data.center) : 0.0f;
    if (turns && !PhysicsMass_TurnsBounded(inertia))
        return false;
    if (body->GetType() == b2_dynamicBody &&
        !Physics_JointsTakeMass(body, {1.0f / mass, turns ? 1.0f / inertia : 0.0f, data.center}))
        return false;
    body->SetMassData(&data);
    Physics_HoldMotors(body);
    return true;
}

}  // namespace

bool Physics_CheckFixture(const b2Body* body, const b2Fixture* replaced, const b2Shape* shape, float density)
{
    return PhysicsMass_FixtureTaken(body, replaced, shape, density) || Physics_Refuse("a fixture");
}

bool Physics_CheckDestroyFixture(const b2Body* body, const b2Fixture* fixture)
{
    PhysicsMassSum sum;
    return body->GetType() != b2_dynamicBody || !PhysicsMass_SumOf(body, fixture, &sum) ||
        PhysicsMass_JointsTake(body, sum, 0.0f) || Physics_Refuse("a fixture's removal");
}

bool Physics_SetFixedRotation(b2Body* body, bool flag)
{
    PhysicsMassSum sum;
    if (body->GetType() == b2_dynamicBody && body->GetJointList() && PhysicsMass_SumOf(body, nullptr, &sum) &&
        !Physics_JointsTakeMass(body, PhysicsMass_Taken(sum, flag)))
        return Physics_Refuse("a fixed rotation");
    body->SetFixedRotation(flag);
    Physics_HoldMotors(body);
    return true;
}

bool Physics_SetPolygon(b2PolygonShape* shape, const b2Vec2* points, int32_t count)
{
    return PhysicsShape_SetPolygon(shape, points, count) || Physics_Refuse("a shape");
}

bool Physics_SetChain(b2ChainShape* shape, const b2Vec2* points, int32_t count, bool loop)
{
    return PhysicsShape_SetChain(shape, points, count, loop) || Physics_Refuse("a shape");
}

void Physics_SetMassData(b2Body* body, const b2MassData& data)
{
    if (!PhysicsMass_SetData(body, data))
        Physics_Refuse("a mass change");
}

bool Physics_SetFixtureDensity(b2Fixture* fixture, float density)
{
    if (!Physics_Check(b2IsValid(density) && density >= 0.0f, L"b2IsValid(density) && density >= 0.0f") ||
        !PhysicsMass_FixtureTaken(fixture->GetBody(), fixture, fixture->GetShape(), density))
        return Physics_Refuse("a density");
    fixture->SetDensity(density);
    return true;
}
