// Debug drawing, captured from the vertex batch (no device: nothing is
// drawn, the batch keeps what the last primitives wrote).
#include <vector>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Physics/PhysicsDebugRender.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace physicstest {
namespace {

// One batch vertex cut down to what the tests compare, so that both vertex layouts come back as
// the same type.
struct Drawn {
    float x, y;
    uint32_t colour;
};

// Alpha 1 from SetUp fills the top byte of each expected colour. Below it come blue, green and
// then red in the lowest byte, so 0x0000FF is red.
constexpr uint32_t kOpaque = 0xFF000000u;
// Shapes land on their pixels through an offset of one.
constexpr float kPixelOffset = 1.0f;

// Each test draws through the world's renderer or the CPhysicsObject functions and reads the
// result back with Batch(). Batch() does not empty the batch, so a test flushes before a second
// drawing of the same primitive kind, or the old vertices would come first.
class DebugDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Room enough that the batch never flushes (and, without a device, drops) vertices to grow.
        VertexBuilder_Allocate(PRIM_TRIANGLELIST, nullptr, VFORMAT_TEXTURED, 4096);
        // Tests start from an empty batch, which is what makes exact sizes such as 6 or 8 vertices
        // valid expectations.
        VertexBuilder_Flush();
        GR_Draw_SetAlpha(1.0f);
        GR_Draw_SetColour(0);
    }
    void TearDown() override { VertexBuilder_Flush(); }

    // The vertices the last primitives wrote.
    static std::vector<Drawn> Batch()
    {
        std::vector<Drawn> drawn;
        const VertexBatch& batch = g_VertexBatch;
        for (int32_t i = 0; i < batch.count; ++i) {
            // The stride is in bytes and belongs to the current format, so the address is worked
            // out in bytes before the cast to a vertex type.
            const uint8_t* at = batch.vertices + size_t(i) * batch.stride;
            // Any format other than VFORMAT_COLOUR is read as VertexTextured. Drawing with a third
            // layout would need its own branch here.
            if (batch.format == VFORMAT_COLOUR) {
                const auto* v = reinterpret_cast<const VertexColour*>(at);
                drawn.push_back({v->x, v->y, v->colour});
            } else {
                const auto* v = reinterpret_cast<const VertexTextured*>(at);
                drawn.push_back({v->x, v->y, v->colour});
            }
        }
        return drawn;
    }

    // Takes the position in plain pixels and adds the offset itself: an expected (10, 20) is
    // compared with a vertex at (11, 21).
    static void ExpectAt(const Drawn& v, float x, float y, const char* what)
    {
        EXPECT_FLOAT_EQ(v.x, x + kPixelOffset) << what;
        EXPECT_FLOAT_EQ(v.y, y + kPixelOffset) << what;
    }

    // The position is in metres, so a body at (3, 4) is expected around pixel (30, 40).
    b2Body* Body(b2BodyType type, b2Vec2 position)
    {
        b2BodyDef def;
        def.type = type;
        def.position = position;
        return Physics_CreateBody(world.world, def);
    }

    CPhysicsWorld world{kScale, 60};  // 10 pixels a metre
    // Must stay declared after world: members are initialised in declaration order, and this
    // reference is taken from the finished world.
    CPhysicsDebugRender& render = *world.debugRender;
};

TEST_F(DebugDraw, ALibraryColourTakesEachChannelTimes256AsAByte)
{
    struct Case {
        b2Color colour;
        uint32_t drawn;
    };
    // 0.5 gives 128 and 0.9 gives 230.4, cut to 230. A full 1.0 gives 256, which does not fit a
    // byte and wraps to 0, so pure red is drawn as black. 0.999 gives 255.7, cut to 255.
    const Case cases[] = {
        {b2Color(0.5f, 0.9f, 0.5f), 128u | (230u << 8) | (128u << 16)},
        {b2Color(1.0f, 0.0f, 0.0f), 0u},
        {b2Color(0.25f, 1.0f, 0.999f), 64u | (255u << 16)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PhysicsDebugRender_Colour(c.colour), c.drawn);
        render.DrawSegment(b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 2.0f), c.colour);
        EXPECT_EQ(GR_Draw_GetColour(), kOpaque | c.drawn) << "the draw colour stays set";
        const std::vector<Drawn> line = Batch();
        ASSERT_EQ(g_VertexBatch.kind, PRIM_LINELIST);
        EXPECT_EQ(line.back().colour, kOpaque | c.drawn);
        ExpectAt(line.back(), 10.0f, 20.0f, "the segment's end in pixels");
        VertexBuilder_Flush();
    }
}

TEST_F(DebugDraw, PolygonsDrawAsOutlinesAndFansAndCirclesInTheirBoxes)
{
    const b2Vec2 square[] = {{1.0f, 1.0f}, {2.0f, 1.0f}, {2.0f, 2.0f}, {1.0f, 2.0f}};
    const b2Color white(0.5f, 0.5f, 0.5f);
    // The corners are in metres. Corner 0 at (1, 1) becomes pixel (10, 10) and corner 3 at (1, 2)
    // becomes (10, 20).
    render.DrawSolidPolygon(square, 4, white);
    std::vector<Drawn> fan = Batch();
    ASSERT_EQ(fan.size(), 6u) << "two triangles (0, 1, 2) and (0, 2, 3)";
    ExpectAt(fan[3], 10.0f, 10.0f, "the second triangle starts at vertex 0");
    ExpectAt(fan[5], 10.0f, 20.0f, "and ends at vertex 3");

    // Batch() would still show the fan after a call that draws nothing, so the allocation counter
    // is compared instead.
    const int64_t allocations = g_VertexBatch.allocations;
    render.DrawSolidPolygon(square, 2, b2Color(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(g_VertexBatch.allocations, allocations) << "fewer than 3 vertices draw nothing";
    EXPECT_EQ(GR_Draw_GetColour(), kOpaque | (128u << 8)) << "but set the colour";

    render.DrawPolygon(square, 4, white);
    const std::vector<Drawn> outline = Batch();
    // Four edges with two ends each. The six fan vertices are gone without a flush because lines
    // are another primitive kind than triangles.
    ASSERT_EQ(outline.size(), 8u);
    ExpectAt(outline[6], 10.0f, 20.0f, "the last edge goes back to the first vertex");
    ExpectAt(outline[7], 10.0f, 10.0f, "the last edge goes back to the first vertex");

    render.DrawCircle(b2Vec2(1.0f, 2.0f), 0.5f, white);
    ASSERT_EQ(g_VertexBatch.kind, PRIM_LINESTRIP);
    ExpectAt(Batch()[0], 15.0f, 20.0f, "the box (5, 15) to (15, 25) has its rightmost point at (15, 20)");
}

TEST_F(DebugDraw, ATransformDrawsItsAxesFourTenthsOfAMetreLongInRedAndBlue)
{
    // 0.4 metres at 10 pixels a metre is 4 pixels. Without rotation the x axis runs from (10, 20)
    // to (14, 20) and the y axis to (10, 24), each as its own pair of vertices.
    render.DrawTransform(b2Transform(b2Vec2(1.0f, 2.0f), b2Rot(0.0f)));
    const std::vector<Drawn> axes = Batch();
    ASSERT_EQ(axes.size(), 4u);
    ExpectAt(axes[0], 10.0f, 20.0f, "x axis");
    ExpectAt(axes[1], 14.0f, 20.0f, "x axis");
    EXPECT_EQ(axes[1].colour, kOpaque | 0x0000FFu);
    ExpectAt(axes[3], 10.0f, 24.0f, "y axis");
    EXPECT_EQ(axes[3].colour, kOpaque | 0xFF0000u);
}

TEST_F(DebugDraw, TheWorldDrawsOnlyForTheScriptBitsItKnowsAndResetsTheFlags)
{
    b2Body* body = Body(b2_staticBody, b2Vec2(3.0f, 4.0f));
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    body->CreateFixture(&circle, 0.0f);
    // None of these values may reach the batch, and the renderer's flags must be back at 0 after
    // each call, so that one call's choice does not leak into the next.
    for (int32_t flags : {0, 16, 32, 64, 128}) {
        const int64_t allocations = g_VertexBatch.allocations;
        world.DrawDebug(flags);
        EXPECT_EQ(g_VertexBatch.allocations, allocations) << flags;
        EXPECT_EQ(render.GetFlags(), 0u);
    }

    world.DrawDebug(1);
    // The first vertex of the filled circle is its centre, here the body's position of (3, 4)
    // metres. The colour is (0.5, 0.9, 0.5) put through the same times 256 rule.
    const std::vector<Drawn> disc = Batch();
    ASSERT_EQ(g_VertexBatch.kind, PRIM_TRIANGLELIST);
    ASSERT_FALSE(disc.empty());
    ExpectAt(disc[0], 30.0f, 40.0f, "a filled circle around the body");
    EXPECT_EQ(disc[0].colour, kOpaque | 128u | (230u << 8) | (128u << 16)) << "a static body's colour";
    EXPECT_EQ(render.GetFlags(), 0u);

    // The circle sits on the body's origin, so the centre of mass is the body's position and the x
    // axis ends at 30 + 4 = 34.
    world.DrawDebug(4);
    const std::vector<Drawn> axes = Batch();
    ASSERT_EQ(axes.size(), 4u) << "the centre of mass as a transform";
    ExpectAt(axes[1], 34.0f, 40.0f, "0.4 metres along x");
}

TEST_F(DebugDraw, AnInstancesCircleIsDrawnAroundItsBodyInTheCurrentColour)
{
    CPhysicsObject object;
    object.body = Body(b2_dynamicBody, b2Vec2(3.0f, 4.0f));
    b2CircleShape circle;
    // Moves the circle a metre away from the body's origin so that the two centres can be told
    // apart. Around the body the rightmost point is 30 + 5 = 35, around the circle's own centre it
    // would be 45.
    circle.m_p.Set(1.0f, 0.0f);
    circle.m_radius = 0.5f;
    object.body->CreateFixture(&circle, 1.0f);
    GR_Draw_SetColour(0x123456);
    // The last argument is pixels per metre, the inverse of kScale.
    CPhysicsObject_DrawDebug(&object, 1.0f / kScale);
    const std::vector<Drawn> outline = Batch();
    ASSERT_EQ(g_VertexBatch.kind, PRIM_LINESTRIP);
    ExpectAt(outline[0], 35.0f, 40.0f, "the body position, not the circle's own centre");
    EXPECT_EQ(outline[0].colour, kOpaque | 0x123456u);
}

TEST_F(DebugDraw, AnEdgeIsNotDrawnButTheJointsOfItsBodyAre)
{
    CPhysicsObject object;
    object.body = Body(b2_dynamicBody, b2Vec2(1.0f, 1.0f));
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    object.body->CreateFixture(&edge, 0.0f);
    b2Body* other = Body(b2_dynamicBody, b2Vec2(5.0f, 1.0f));

    b2RevoluteJointDef revolute;
    // The anchor at (2, 3) metres is pixel (20, 30). Two pixels either way give the diagonals (18,
    // 28) to (22, 32) and (18, 32) to (22, 28).
    revolute.Initialize(object.body, other, b2Vec2(2.0f, 3.0f));
    b2Joint* joint = world.world->CreateJoint(&revolute);
    int64_t allocations = g_VertexBatch.allocations;
    CPhysicsObject_DrawDebug(&object, 1.0f / kScale);
    EXPECT_EQ(g_VertexBatch.allocations - allocations, 2) << "two lines, nothing for the edge";
    std::vector<Drawn> cross = Batch();
    ASSERT_EQ(cross.size(), 4u);
    ExpectAt(cross[0], 18.0f, 28.0f, "a cross of 2 pixels around anchor A");
    ExpectAt(cross[1], 22.0f, 32.0f, "a cross of 2 pixels around anchor A");
    ExpectAt(cross[2], 18.0f, 32.0f, "a cross of 2 pixels around anchor A");
    ExpectAt(cross[3], 22.0f, 28.0f, "a cross of 2 pixels around anchor A");
    // Without this the revolute joint would still hang on both bodies and its cross would be drawn
    // along with the pulley.
    world.world->DestroyJoint(joint);

    b2PulleyJointDef pulley;
    pulley.Initialize(object.body, other, b2Vec2(1.0f, 0.0f), b2Vec2(5.0f, 0.0f), b2Vec2(1.0f, 1.0f),
                      b2Vec2(5.0f, 1.0f), 1.0f);
    world.world->CreateJoint(&pulley);
    // The cross and the pulley are both line lists, so the four old vertices have to go before the
    // pulley's are counted.
    VertexBuilder_Flush();
    CPhysicsObject_DrawJoints(&object, 1.0f / kScale);
    const std::vector<Drawn> ropes = Batch();
    ASSERT_EQ(ropes.size(), 4u);
    ExpectAt(ropes[0], 10.0f, 10.0f, "body A's anchor");
    ExpectAt(ropes[1], 10.0f, 0.0f, "to its ground anchor");
    ExpectAt(ropes[2], 10.0f, 0.0f, "then between the ground anchors");
    ExpectAt(ropes[3], 50.0f, 0.0f, "then between the ground anchors");
    CPhysicsObject otherObject;
    otherObject.body = other;
    VertexBuilder_Flush();
    // The same joint seen from its other body: the first line now runs from body B's anchor at
    // (50, 10) to the ground anchor above it.
    CPhysicsObject_DrawJoints(&otherObject, 1.0f / kScale);
    ExpectAt(Batch()[1], 50.0f, 0.0f, "body B's ground anchor");
}

TEST_F(DebugDraw, ARopeIsNotDrawnWhereADistanceJointIs)
{
    CPhysicsObject a;
    CPhysicsObject b;
    a.body = Body(b2_dynamicBody, b2Vec2(1.0f, 1.0f));
    b.body = Body(b2_dynamicBody, b2Vec2(5.0f, 1.0f));
    // Anchors and length are given in pixels here, so (10, 10) and (50, 10) are the positions of
    // the two bodies.
    const int32_t rope = world.CreateRopeJoint(&a, &b, 10.0f, 10.0f, 50.0f, 10.0f, 60.0f, false);
    ASSERT_GT(rope, 0);
    int64_t allocations = g_VertexBatch.allocations;
    CPhysicsObject_DrawJoints(&a, 1.0f / kScale);
    // Asked from both ends, since a joint is listed on each of its bodies and either side could
    // draw it.
    CPhysicsObject_DrawJoints(&b, 1.0f / kScale);
    EXPECT_EQ(g_VertexBatch.allocations, allocations) << "nothing for a rope";
    // Leaves the distance joint as the only one on these bodies, so that the two vertices below
    // can come from nothing else.
    world.DeleteJoint(rope);

    world.CreateDistanceJoint(&a, &b, 10.0f, 10.0f, 50.0f, 10.0f, false);
    VertexBuilder_Flush();
    CPhysicsObject_DrawJoints(&a, 1.0f / kScale);
    const std::vector<Drawn> line = Batch();
    ASSERT_EQ(line.size(), 2u);
    ExpectAt(line[0], 10.0f, 10.0f, "from anchor A");
    ExpectAt(line[1], 50.0f, 10.0f, "to anchor B");
}

}  // namespace
}  // namespace physicstest
