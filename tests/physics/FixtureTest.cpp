// Fixture templates and binding: template and fixture numbering, the body
// type a bind gives, the shape and body offsets, and the points of polygons
// and chains.
#include <cmath>
#include <vector>

#include "Files/Physics/Box2D/Physics_Assert.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace physicstest {
namespace {

// Tests build a template, bind it to an instance and then look at the Box2D body behind that
// instance's physicsObject. Bind returns the fixture's number on that body, counted from 0, or -1
// when the template is refused. A refused first bind leaves physicsObject null, which several
// tests rely on to reuse the same instance for case after case.
class Fixtures : public PhysicsTest {
protected:
    // Instances 100001 and 100002 of "thing" at (100, 50) and (300, 50).
    void StartTwo()
    {
        Start({ObjectNamed("thing")}, {PhysicsRoom({Placed(0, 100001, 100, 50), Placed(0, 100002, 300, 50)})});
        first = Instance_FindById(100001);
        second = Instance_FindById(100002);
    }

    // Ignores what AddPoint returns. A point refused for its order stays stored, so a test can
    // still bind the faulty polygon and see what the bind makes of it.
    static CPhysicsFixture* PolygonTemplate(std::initializer_list<b2Vec2> points)
    {
        CPhysicsFixture* fixture = PhysicsFixture_Create();
        fixture->SetPolygonShape();
        for (const b2Vec2 p : points)
            fixture->AddPoint(p.x, p.y);
        return fixture;
    }

    // Both stay null until StartTwo has run, so a test calls it before its first bind.
    CInstance* first = nullptr;
    CInstance* second = nullptr;
};

// Restores the silent assertion hook after a test installs the handler.
struct AssertHandlerInstalled {
    AssertHandlerInstalled() { Physics_SetAssertHandler(); }
    ~AssertHandlerInstalled()
    {
        // The hook is global. Left installed, the handler would go on reporting assertions in
        // whatever test runs next.
        g_PhysicsAssertHook = [](bool, const wchar_t*) {};
    }
    // A copy would have its own destructor and would silence the hook while the original is still
    // in use.
    AssertHandlerInstalled(const AssertHandlerInstalled&) = delete;
    AssertHandlerInstalled& operator=(const AssertHandlerInstalled&) = delete;
};

TEST_F(Fixtures, TemplatesAndBodiesAreNumberedAndTyped)
{
    StartTwo();
    CPhysicsFixture* one = CircleTemplate(1.0f);
    CPhysicsFixture* two = CircleTemplate(1.0f);
    // Numbers are compared relative to this one, so the test holds wherever the numbering happens
    // to stand when it starts.
    const int32_t firstId = one->id;
    EXPECT_EQ(two->id, firstId + 1);
    EXPECT_EQ(PhysicsFixture_Find(firstId), one);
    EXPECT_TRUE(PhysicsFixture_Delete(firstId));
    EXPECT_FALSE(PhysicsFixture_Delete(firstId));
    EXPECT_EQ(PhysicsFixture_Find(firstId), nullptr);
    // The number freed by the delete is not handed out again: after firstId and firstId + 1 comes
    // firstId + 2.
    EXPECT_EQ(PhysicsFixture_Create()->id, firstId + 2) << "ids are never reused";
    EXPECT_FLOAT_EQ(two->definition.friction, 0.2f);
    EXPECT_EQ(two->categoryBits, 1u);
    EXPECT_EQ(two->maskBits, 0xFFFFu);

    EXPECT_EQ(Bind(two, first), 0);
    EXPECT_EQ(Bind(two, first), 1);
    EXPECT_TRUE(first->physicsObject->RemoveFixture(0));
    EXPECT_FALSE(first->physicsObject->RemoveFixture(0));
    EXPECT_EQ(Bind(two, first), 2) << "fixture ids are never reused on a body";
    // Three binds less one removal leave exactly two fixtures in the body's list.
    EXPECT_EQ(first->physicsObject->body->GetFixtureList()->GetNext()->GetNext(), nullptr);

    struct Case {
        float density;
        bool kinematic;
        b2BodyType type;
    };
    // Any density above 0 gives a dynamic body, whatever the kinematic flag says. The flag only
    // chooses between static and kinematic at density 0.
    const Case cases[] = {{0.0f, false, b2_staticBody},
                          {0.0f, true, b2_kinematicBody},
                          {0.5f, false, b2_dynamicBody},
                          {0.5f, true, b2_dynamicBody}};
    for (const Case& c : cases) {
        CPhysicsFixture* fixture = CircleTemplate(1.0f, c.density);
        fixture->kinematic = c.kinematic;
        // Drops the body of the previous case. Otherwise the old body would keep its type, and the
        // bind would return 1 instead of 0.
        CPhysicsObject_ReleaseInstance(second);
        ASSERT_EQ(Bind(fixture, second), 0);
        EXPECT_EQ(second->physicsObject->body->GetType(), c.type) << c.density << " " << c.kinematic;
    }

    // A body keeps its type while it has a fixture, and takes the next bind's once it has none.
    CPhysicsObject* object = second->physicsObject;
    // The last case of the loop left a dynamic body holding fixture 0.
    ASSERT_EQ(object->body->GetType(), b2_dynamicBody);
    EXPECT_EQ(Bind(CircleTemplate(1.0f, 0.0f), second), 1);
    EXPECT_EQ(object->body->GetType(), b2_dynamicBody);
    // Both fixtures have to go before the type can change. The bind that follows finds the body
    // empty, makes it static and still counts on to 2.
    object->RemoveFixture(0);
    object->RemoveFixture(1);
    EXPECT_EQ(Bind(CircleTemplate(1.0f, 0.0f), second), 2);
    EXPECT_EQ(object->body->GetType(), b2_staticBody);
}

TEST_F(Fixtures, AShapeOffsetTurnsWithTheImageAngleAndLeavesTheTemplateWhereItWas)
{
    StartTwo();
    first->SetImageAngle(90.0f);
    CPhysicsFixture* fixture = CircleTemplate(1.0f);
    // The offset of 32 pixels along x turns with the 90 degree image angle and ends up along
    // negative y, as y grows downwards on screen. Hence x is about 0 and y is -32 * kScale in the
    // body's frame.
    ASSERT_EQ(Bind(fixture, first, 32.0f, 0.0f), 0);
    const b2Body* body = first->physicsObject->body;
    EXPECT_FLOAT_EQ(body->GetPosition().x, 100.0f * kScale);
    EXPECT_FLOAT_EQ(body->GetPosition().y, 50.0f * kScale);
    EXPECT_FLOAT_EQ(body->GetAngle(), -PHYSICS_PI / 2.0f);
    const auto* circle = static_cast<const b2CircleShape*>(body->GetFixtureList()->GetShape());
    EXPECT_NEAR(circle->m_p.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(circle->m_p.y, -32.0f * kScale);
    // The shift goes into the shape alone. The object's own offset stays 0, and the body stays at
    // the instance's position.
    EXPECT_EQ(first->physicsObject->offsetX, 0.0f);
    // The template can be bound again, so its own shape must be back at the origin after the bind.
    const auto* stored = static_cast<const b2CircleShape*>(fixture->shape);
    EXPECT_NEAR(stored->m_p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(stored->m_p.y, 0.0f, 1e-6f);
}

TEST_F(Fixtures, PolygonPointsRunClockwiseOnScreenAndNoMoreThanEight)
{
    StartTwo();
    CPhysicsFixture* clockwise = PhysicsFixture_Create();
    clockwise->SetPolygonShape();
    // With y pointing down, right and then down is a clockwise turn on screen.
    EXPECT_TRUE(clockwise->AddPoint(0.0f, 0.0f));
    EXPECT_TRUE(clockwise->AddPoint(1.0f, 0.0f));
    EXPECT_TRUE(clockwise->AddPoint(1.0f, 1.0f));
    ASSERT_EQ(Bind(clockwise, first), 0);
    EXPECT_EQ(static_cast<const b2PolygonShape*>(FixtureOf(first)->GetShape())->m_count, 3);

    CPhysicsFixture* anticlockwise = PhysicsFixture_Create();
    anticlockwise->SetPolygonShape();
    EXPECT_TRUE(anticlockwise->AddPoint(0.0f, 0.0f));
    // Two points have no turning direction yet, so the wrong order only shows when the third one
    // arrives.
    EXPECT_TRUE(anticlockwise->AddPoint(1.0f, 1.0f));
    errors.Clear();
    EXPECT_FALSE(anticlockwise->AddPoint(1.0f, 0.0f));
    EXPECT_EQ(errors.Last(),
              "ERROR: The polygon shape for fixture " + std::to_string(anticlockwise->id) +
                  " is concave or ordered anti-clockwise");
    EXPECT_EQ(anticlockwise->pointCount, 3) << "the refused point stays stored";

    CPhysicsFixture* octagon = PhysicsFixture_Create();
    octagon->SetPolygonShape();
    for (int32_t i = 0; i < 8; ++i) {
        // With y pointing down a growing angle runs clockwise on screen, so each of the eight
        // points is accepted, 45 degrees apart.
        const float a = float(i) * PHYSICS_PI / 4.0f;
        EXPECT_TRUE(octagon->AddPoint(std::cos(a), std::sin(a))) << i;
    }
    // A ninth point is turned away before it is stored and the count stays 8, unlike the point in
    // the wrong order above, which was kept.
    EXPECT_FALSE(octagon->AddPoint(0.0f, 0.0f));
    EXPECT_EQ(octagon->pointCount, 8);

    CPhysicsFixture* unset = PhysicsFixture_Create();
    EXPECT_FALSE(unset->AddPoint(0.0f, 0.0f));
    EXPECT_EQ(errors.Last(), "physics_fixture_add_point called without shape having been set");
    CPhysicsFixture* box = PhysicsFixture_Create();
    box->SetBoxShape(1.0f, 1.0f);
    EXPECT_FALSE(box->AddPoint(0.0f, 0.0f)) << "a box keeps no points";
    CPhysicsFixture* circle = CircleTemplate(1.0f);
    EXPECT_FALSE(circle->AddPoint(0.0f, 0.0f));
}

TEST_F(Fixtures, ChainsGrowByHalfAndAreBuiltAfreshOnEveryBind)
{
    StartTwo();
    CPhysicsFixture* chain = PhysicsFixture_Create();
    chain->SetChainShape(false);
    // One hundred points outgrow a capacity of 90. Each step adds half, rounded down: 27 + 13 =
    // 40, and 90 + 45 = 135.
    for (int32_t i = 0; i < 100; ++i)
        ASSERT_TRUE(chain->AddPoint(float(i), float(i % 2)));
    EXPECT_EQ(chain->pointCount, 100);
    EXPECT_EQ(chain->pointCapacity, 135) << "8, 12, 18, 27, 40, 60, 90, 135";
    EXPECT_EQ(Bind(chain, first), 0);
    // The second bind shows that the first did not use up the template's points: each fixture has
    // its own chain of 100 vertices.
    EXPECT_EQ(Bind(chain, first), 1);
    for (const b2Fixture* f = FixtureOf(first); f; f = f->GetNext())
        EXPECT_EQ(static_cast<const b2ChainShape*>(f->GetShape())->m_count, 100);

    CPhysicsFixture* loop = PhysicsFixture_Create();
    loop->SetChainShape(true);
    for (const b2Vec2 p : {b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(1, 1)})
        loop->AddPoint(p.x, p.y);
    EXPECT_EQ(Bind(loop, second), 0);
    EXPECT_EQ(Bind(loop, second), 1);
    // Box2D closes a loop by repeating the first vertex at the end, so three points become four
    // vertices.
    EXPECT_EQ(static_cast<const b2ChainShape*>(FixtureOf(second)->GetShape())->m_count, 4) << "closed";
}

TEST_F(Fixtures, PointsTheLibraryWouldRejectBindNothingAndTheRunGoesOn)
{
    StartTwo();
    // The library's own checks reach the error log through this handler. With the silent hook the
    // messages expected below would not appear.
    AssertHandlerInstalled handler;
    struct Case {
        const char* what;
        CPhysicsFixture* fixture;
        const char* message;
    };
    CPhysicsFixture* line = PolygonTemplate({b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(2, 0)});
    CPhysicsFixture* two = PolygonTemplate({b2Vec2(0, 0), b2Vec2(1, 0)});
    CPhysicsFixture* doubled = PhysicsFixture_Create();
    doubled->SetChainShape(false);
    // The second and third points are the same, so their squared distance is 0 and fails the
    // library's minimum spacing.
    for (const b2Vec2 p : {b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(1, 0), b2Vec2(2, 1)})
        doubled->AddPoint(p.x, p.y);
    CPhysicsFixture* shortLoop = PhysicsFixture_Create();
    shortLoop->SetChainShape(true);
    shortLoop->AddPoint(0.0f, 0.0f);
    shortLoop->AddPoint(1.0f, 0.0f);
    auto chainThroughNaN = [](bool loop) {
        CPhysicsFixture* chain = PhysicsFixture_Create();
        chain->SetChainShape(loop);
        for (const b2Vec2 p : {b2Vec2(0, 0), b2Vec2(NAN, 0), b2Vec2(2, 1)})
            chain->AddPoint(p.x, p.y);
        return chain;
    };
    CPhysicsFixture* empty = PhysicsFixture_Create();
    // Messages are compared exactly, trailing spaces and line breaks included. Two polygon points
    // are caught by the binding's own count, which names the object. Three points on a line pass
    // that count and fail in the library, where fewer than three hull corners remain.
    const Case cases[] = {
        {"an open chain through NaN", chainThroughNaN(false), "b2IsValid(v) && b2Abs(v) <= 1e18 "},
        {"a loop through NaN", chainThroughNaN(true), "b2IsValid(v) && b2Abs(v) <= 1e18 "},
        {"three points on a line", line, "m >= 3 "},
        {"two polygon points", two, "Too few vertices in polygon shape fixture for thing"},
        {"a doubled chain point", doubled, "b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop "},
        {"a loop of two points", shortLoop, "count >= 3 "},
        {"no shape", empty, "No fixture shape data present for thing\n"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a message left by the case before cannot satisfy the
        // check.
        errors.Clear();
        EXPECT_EQ(Bind(c.fixture, first), -1) << c.what;
        EXPECT_EQ(errors.Last(), c.message) << c.what;
        EXPECT_EQ(first->physicsObject, nullptr) << c.what;
    }
    EXPECT_EQ(Bind(CircleTemplate(1.0f, 1.0f), first), 0) << "the world still binds";
    // Steps the world as well, since something left over from a refused bind might only fail
    // during a step.
    PhysicsWorldUpdate(World(), 60, false);
}

// The shape a body's fixture holds, in the body's frame.
std::vector<b2Vec2> FixturePoints(const b2Fixture* fixture)
{
    const b2Shape* shape = fixture->GetShape();
    switch (shape->GetType()) {
    case b2Shape::e_circle:
        // A circle has no vertex list. Its radius travels as the x of a second point, so that one
        // vector comparison covers both centre and radius.
        return {static_cast<const b2CircleShape*>(shape)->m_p, b2Vec2(shape->m_radius, 0)};
    case b2Shape::e_edge: {
        const auto* edge = static_cast<const b2EdgeShape*>(shape);
        return {edge->m_vertex1, edge->m_vertex2};
    }
    case b2Shape::e_polygon: {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        return {polygon->m_vertices, polygon->m_vertices + polygon->m_count};
    }
    // Stands for chains, the one Box2D shape type not named above. Another shape type would be
    // misread by this cast.
    default: {
        const auto* chain = static_cast<const b2ChainShape*>(shape);
        return {chain->m_vertices, chain->m_vertices + chain->m_count};
    }
    }
}

TEST_F(Fixtures, ABindWithAnOffsetLeavesItsTemplateAsItWas)
{
    StartTwo();
    CPhysicsFixture* box = PhysicsFixture_Create();
    box->SetBoxShape(0.8f, 0.8f);
    CPhysicsFixture* edge = PhysicsFixture_Create();
    edge->SetEdgeShape(0.0f, 0.0f, 1.6f, 0.3f);
    CPhysicsFixture* chain = PhysicsFixture_Create();
    chain->SetChainShape(true);
    for (const b2Vec2 p : {b2Vec2(0, 0), b2Vec2(1.6f, 0), b2Vec2(0.8f, 1.1f)})
        chain->AddPoint(p.x, p.y);
    for (CPhysicsFixture* fixture : {CircleTemplate(0.8f), box, edge, chain}) {
        // A bind without offset on the other instance gives the reference that every later plain
        // bind has to match.
        ASSERT_GE(Bind(fixture, second), 0);
        const std::vector<b2Vec2> plain = FixturePoints(second->physicsObject->body->GetFixtureList());
        // Adding an offset and taking it away again would not restore the template. 1e7 pixels are
        // about 1e6 metres, where floats lie 0.0625 apart, so 0.8 would come back as 0.8125. NaN
        // and infinity would not come back at all.
        for (const float offset : {1e7f, 3e-3f, NAN, INFINITY}) {
            // The result is not checked, because an offset such as NaN may be refused. Only the
            // effect on the template matters here.
            Bind(fixture, first, offset, -offset);
            const int32_t id = Bind(fixture, second);
            ASSERT_GE(id, 0) << "after an offset of " << offset;
            // Compared exactly, without a tolerance, so that a rounding error in the last bit
            // fails too. Box2D puts new fixtures at the head of the list, so the first entry is
            // the one just bound.
            EXPECT_EQ(FixturePoints(second->physicsObject->body->GetFixtureList()), plain)
                << "after an offset of " << offset;
        }
    }
    // The chain was bound last and its first point is (0, 0). The NaN and infinite offsets leave
    // no fixture, so the head of the list still comes from the offset of 3e-3 pixels.
    EXPECT_FLOAT_EQ(FixturePoints(first->physicsObject->body->GetFixtureList())[0].x, 3e-3f * kScale)
        << "an offset moves its own fixture";
}

TEST_F(Fixtures, ShapesWhoseMassTheLibraryCannotComputeBindNothing)
{
    StartTwo();
    AssertHandlerInstalled handler;
    const float inf = INFINITY;
    const float nan = NAN;
    auto box = [](float halfWidth, float halfHeight) {
        CPhysicsFixture* fixture = PhysicsFixture_Create();
        fixture->SetBoxShape(halfWidth, halfHeight);
        // A density above 0 makes the body dynamic, so the library has to work out a mass from the
        // area.
        fixture->definition.density = 1.0f;
        return fixture;
    };
    const char* extent = "b2IsValid(v) && b2Abs(v) <= 1e18 ";
    CPhysicsFixture* farLine = PolygonTemplate({b2Vec2(0, 0), b2Vec2(1e30f, 1e30f), b2Vec2(2e30f, 2e30f)});
    // The area is half of 1 * 1e-7, or 5e-8, which is below b2_epsilon at about 1.2e-7, though the
    // three points do not lie on one line.
    CPhysicsFixture* sliver = PolygonTemplate({b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(0.5f, 1e-7f)});
    struct Case {
        const char* what;
        CPhysicsFixture* fixture;
        float offsetX;
        const char* message;
    };
    // The box of 0.0001 has an area of 4e-8, again below b2_epsilon. The circle of 1e17 passes the
    // 1e18 limit, but its inertia grows with the fourth power of the radius and overflows a float.
    // The speck lies about 1000 metres out: its own inertia is lost in rounding beside the squared
    // distance, and 0 is left once the centre of mass is subtracted.
    const Case cases[] = {
        {"a box of a thousandth of a pixel", box(0.0001f, 0.0001f), 0.0f, "area > b2_epsilon "},
        {"a box of nothing", box(0.0f, 0.0f), 0.0f, "area > b2_epsilon "},
        {"an infinite box", box(inf, 1.0f), 0.0f, extent},
        {"a box of NaN", box(nan, nan), 0.0f, extent},
        {"an infinite circle", CircleTemplate(inf, 1.0f), 0.0f, extent},
        {"a circle of infinite inertia", CircleTemplate(1e17f, 1.0f), 0.0f,
         "b2IsValid(massData.mass) && b2IsValid(massData.I) "},
        {"a speck far from its body", CircleTemplate(0.001f, 1.0f), 10000.0f, "m_I > 0.0f "},
        {"three points on a line 1e30 apart", farLine, 0.0f, extent},
        {"a triangle without area", sliver, 0.0f, "area > b2_epsilon "},
    };
    for (const Case& c : cases) {
        errors.Clear();
        EXPECT_EQ(Bind(c.fixture, first, c.offsetX), -1) << c.what;
        EXPECT_EQ(errors.Last(), c.message) << c.what;
        EXPECT_EQ(first->physicsObject, nullptr) << c.what;
    }
    EXPECT_EQ(World()->world->GetBodyCount(), 0) << "a refused first fixture leaves no body";

    // A static fixture without area cannot be given a density later.
    CPhysicsFixture* flat = box(0.0f, 0.0f);
    // At density 0 the body is static and no mass is computed from the area, so the box of nothing
    // that was refused above now binds.
    flat->definition.density = 0.0f;
    const int32_t id = Bind(flat, first);
    ASSERT_EQ(id, 0);
    errors.Clear();
    first->physicsObject->SetFixtureDensity(id, 1.0f);
    EXPECT_EQ(errors.Last(), "area > b2_epsilon ");
    // The refused change leaves the old density in place, so the body does not end up with a
    // density it has no mass for.
    EXPECT_EQ(FixtureOf(first)->GetDensity(), 0.0f);
    EXPECT_EQ(Bind(box(1.0f, 1.0f), second), 0) << "the world still binds";
    PhysicsWorldUpdate(World(), 60, false);
}

}  // namespace
}  // namespace physicstest
