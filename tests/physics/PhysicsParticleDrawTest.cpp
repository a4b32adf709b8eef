// Drawing the world's particles, captured from the vertex batch (no device:
// the batch keeps what the last draw wrote).
#include <vector>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Physics/PhysicsParticles.h"
#include "Files/Sprite/Sprite.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace physicstest {
namespace {

// The batch is a global that appends until it is flushed, so each test starts from an empty one,
// and a test that wants one draw alone flushes before it. The sprite points at the entries of the
// fixture, which is why a test can change a frame in place and why TearDown frees the sprites
// while the entries still exist.
class ParticleDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        VertexBuilder_Flush();
        const std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
        // At 64 pixels a side, a texture coordinate times 64 is a position on the page in pixels,
        // which the checks of u and v rely on.
        page = GR_Texture_CreateFromData(64, 64, reinterpret_cast<const uint8_t*>(pixels.data()), 64 * 64 * 4);
        ASSERT_GE(page, 0);
        // Three frames of 4 x 5 pixels side by side, each trimmed by one pixel on the left and top.
        for (int16_t i = 0; i < 3; ++i)
            entries[i] = {int16_t(8 * i), 16, 4, 5, 1, 1, 4, 5, 5, 6, int16_t(page)};
        sprite = Sprite_AddEmpty();
        CSprite* s = Sprite_Get(sprite);
        s->frames = {&entries[0], &entries[1], &entries[2]};
        s->num_subimages = 3;
        s->xoffset = 2;
        s->yoffset = 3;
        g_DrawDepth = 0.5f;
    }
    void TearDown() override
    {
        VertexBuilder_Flush();
        Sprite_FreeAll();
        GR_Texture_FreeAll();
        g_DrawDepth = 0.0f;
    }

    // The vertices of the batch.
    static std::vector<VertexTextured> Batch()
    {
        const auto* v = reinterpret_cast<const VertexTextured*>(g_VertexBatch.vertices);
        // A copy, so the vertices stay as drawn when the batch is flushed or filled again.
        return std::vector<VertexTextured>(v, v + g_VertexBatch.count);
    }

    CPhysicsWorld world{kScale, 60};  // 10 pixels a metre
    TexturePageEntry entries[3];
    int32_t page = -1;
    int32_t sprite = -1;
};

TEST_F(ParticleDraw, AQuadOfTheFrameInTheParticlesColourAtTheDrawingDepth)
{
    world.CreateParticle(0, 100.0f, 200.0f, 0.0f, 0.0f, 0x332211, 0.5f, 0);
    world.DrawParticles(0, 0, sprite, 1);
    const std::vector<VertexTextured> v = Batch();
    // One quad is two triangles, which share the top left and bottom right corners.
    ASSERT_EQ(v.size(), 6u);
    // x0 = 100 + 1 - 2, y0 = 200 + 1 - 3, the crop 4 x 5 beyond.
    const float corners[6][2] = {{99, 198}, {103, 198}, {103, 203}, {103, 203}, {99, 203}, {99, 198}};
    // Entry 1 lies at (8, 16) on the page and is 4 x 5 pixels, so u runs from 8 to 12 and v from
    // 16 to 21.
    const float uv[6][2] = {{8, 16}, {12, 16}, {12, 21}, {12, 21}, {8, 21}, {8, 16}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u * 64.0f, uv[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].v * 64.0f, uv[i][1]) << i;
        // Alpha 0.5 gives 127.5 of 255 and is cut to 127, 0x7F; rounding up would give 0x80.
        EXPECT_EQ(v[i].colour, 0x7F332211u) << i;
        EXPECT_FLOAT_EQ(v[i].z, 0.5f);
    }
}

TEST_F(ParticleDraw, WhichParticlesAreDrawnByTypeMaskAndCategory)
{
    struct Case {
        // A particle without flags is drawn under each mask tried here, while one with flags needs
        // a bit in common: flags 4 appear for mask 4 but not for 0 or 8.
        uint32_t typeMask;
        // 0 takes particles of every category, another number only its own, so 3 draws nothing
        // here.
        int32_t category;
        std::vector<float> drawnX;
    };
    // Water at x 10 (category 1) and 20 (category 2); flags 4 at x 30 (category 1).
    const Case cases[] = {
        {0, 0, {10, 20}}, {4, 0, {10, 20, 30}}, {8, 0, {10, 20}}, {4, 1, {10, 30}}, {0, 2, {20}}, {0, 3, {}},
    };
    world.CreateParticle(0, 10.0f, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1);
    world.CreateParticle(0, 20.0f, 0.0f, 0.0f, 0.0f, 0, 1.0f, 2);
    world.CreateParticle(4, 30.0f, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1);
    for (const Case& c : cases) {
        VertexBuilder_Flush();
        world.DrawParticles(c.typeMask, c.category, sprite, 0);
        const std::vector<VertexTextured> v = Batch();
        std::vector<float> drawn;
        for (size_t i = 0; i < v.size(); i += 6)
            drawn.push_back(v[i].x + 1.0f);  // the frame's offset less the origin: -1
        EXPECT_EQ(drawn, c.drawnX) << c.typeMask << " " << c.category;
    }
}

TEST_F(ParticleDraw, TheSubimageWrapsIntoTheFramesAndAZeroCropIsOnePixel)
{
    world.CreateParticle(0, 0.0f, 0.0f, 0.0f, 0.0f, 0, 1.0f, 0);
    struct Case {
        int32_t subimage;
        float u0;
    };
    // With three frames, -1 wraps to frame 2 at x 16, -3 to frame 0 and 4 to frame 1 at x 8. A
    // plain C++ remainder would leave -1 negative and index before the first frame.
    for (const Case& c : {Case{-1, 16.0f}, Case{-3, 0.0f}, Case{4, 8.0f}}) {
        VertexBuilder_Flush();
        world.DrawParticles(0, 0, sprite, c.subimage);
        ASSERT_EQ(Batch().size(), 6u) << c.subimage;
        EXPECT_FLOAT_EQ(Batch()[0].u * 64.0f, c.u0) << c.subimage;
    }
    entries[0].crop_width = 0;
    entries[0].crop_height = 0;
    VertexBuilder_Flush();
    world.DrawParticles(0, 0, sprite, 0);
    const std::vector<VertexTextured> v = Batch();
    EXPECT_FLOAT_EQ(v[2].x - v[0].x, 1.0f);
    EXPECT_FLOAT_EQ(v[2].y - v[0].y, 1.0f);
    EXPECT_EQ(entries[0].crop_width, 0) << "the entry itself is left alone";

    VertexBuilder_Flush();
    Sprite_Get(sprite)->frames[1] = nullptr;
    world.DrawParticles(0, 0, sprite, 1);
    world.DrawParticles(0, 0, sprite + 1, 0);
    EXPECT_EQ(g_VertexBatch.count, 0) << "a missing frame or sprite draws nothing";
}

TEST_F(ParticleDraw, ManyParticlesGoInBatchesOfAMultipleOf6UnlessDrawnExt)
{
    for (int32_t i = 0; i < 3000; ++i)
        world.CreateParticle(0, float(i), 0.0f, 0.0f, 0.0f, 0, 1.0f, 0);
    // The rounding keeps a quad from being split between two batches. The 2 allocations expected
    // below hold only while this limit is at least 9000 and below the 18000 vertices of 3000
    // particles.
    const int32_t batch = VertexBuilder_GetMaxVertices() - VertexBuilder_GetMaxVertices() % 6;
    int64_t before = g_VertexBatch.allocations;
    world.DrawParticles(0, 0, sprite, 0);
    EXPECT_EQ(g_VertexBatch.allocations - before, 2) << batch << " vertices, then the rest";
    EXPECT_EQ(g_VertexBatch.count, 3000 * 6);
    VertexBuilder_Flush();
    before = g_VertexBatch.allocations;
    world.DrawParticlesExt(0, 0, sprite, 0, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    EXPECT_EQ(g_VertexBatch.allocations - before, 1);
    EXPECT_EQ(g_VertexBatch.count, 3000 * 6);
}

TEST_F(ParticleDraw, ExtScalesTurnsCornersCounterClockwiseAndUsesOneColour)
{
    world.CreateParticle(0, 100.0f, 100.0f, 0.0f, 0.0f, 0x0000FF, 1.0f, 0);
    Sprite_Get(sprite)->xoffset = 1;  // the frame's box starts at the particle
    Sprite_Get(sprite)->yoffset = 1;
    struct Case {
        float angle;
        // In the quarter turn the corner 8 to the right goes to 8 above, (100, 92), and the one 5
        // below goes to 5 to the right, (105, 100), as y grows downwards.
        float corners[4][2];  // top left, top right, bottom right, bottom left
    };
    // Scales 2 and 1: the box 8 x 5 to the right of and below the particle.
    const Case cases[] = {
        {0.0f, {{100, 100}, {108, 100}, {108, 105}, {100, 105}}},
        // A quarter turn: right becomes up and down becomes right on screen.
        {PHYSICS_PI / 2, {{100, 100}, {100, 92}, {105, 92}, {105, 100}}},
    };
    for (const Case& c : cases) {
        VertexBuilder_Flush();
        // Colour and alpha of this call replace the particle's 0x0000FF and 1.0; 0.25 of 255 is
        // 63.75, cut to 0x3F.
        world.DrawParticlesExt(0, 0, sprite, 0, 2.0f, 1.0f, c.angle, 0x123456, 0.25f);
        const std::vector<VertexTextured> v = Batch();
        ASSERT_EQ(v.size(), 6u);
        const int corner[6] = {0, 1, 2, 2, 3, 0};
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_NEAR(v[i].x, c.corners[corner[i]][0], 1e-4f) << c.angle << " vertex " << i;
            EXPECT_NEAR(v[i].y, c.corners[corner[i]][1], 1e-4f) << c.angle << " vertex " << i;
            EXPECT_EQ(v[i].colour, 0x3F123456u);
        }
    }
}

TEST_F(ParticleDraw, TheDebugDrawingShowsParticlesAfterTheShapesInTheCurrentColourWithoutColours)
{
    world.CreateParticle(0, 10.0f, 10.0f, 0.0f, 0.0f, 0, 0.0f, 0);
    // Differs from the particle's own colour 0, so the check below tells which of the two was
    // used.
    GR_Draw_SetColour(0x00FF00);
    // The world has no bodies, so what lands in the batch comes from the particles.
    world.DrawDebug(1);
    EXPECT_EQ(g_VertexBatch.kind, PRIM_LINESTRIP);
    EXPECT_EQ(reinterpret_cast<const VertexColour*>(g_VertexBatch.vertices)->colour & 0xFFFFFF, 0x00FF00u);
    world.CreateParticle(0, 10.0f, 10.0f, 0.0f, 0.0f, 0x0000FF, 1.0f, 0);
    world.DrawDebug(1);
    // The current colour is still 0x00FF00 and the first particle has colour 0, so this value can
    // only be the second particle's own.
    EXPECT_EQ(reinterpret_cast<const VertexColour*>(g_VertexBatch.vertices)->colour & 0xFFFFFF, 0x0000FFu)
        << "each in its colour once one has a colour";
}

}  // namespace
}  // namespace physicstest
