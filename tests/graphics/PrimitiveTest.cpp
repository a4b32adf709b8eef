// Shapes on the vertices the batch receives, the colour state and the
// colour arithmetic; filled shapes on the pixels of a surface.
#include <cmath>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "tests/support/GraphicsTestSupport.h"

namespace {

using namespace gfxtest;

using Primitives = BatchTest;

// Checks the drawing functions at two levels. The first tests read the shared vertex batch right
// after a draw, before anything flushes it, and so see positions, colours and counts without a
// device. The pixel tests draw onto a small surface, release it as the target and then read it
// back. Colour, alpha and circle precision are global and feed into later draws, so a test that
// depends on one sets it first or starts from the fixture's state.
TEST_F(Primitives, ALineIsOffsetByOnePixel)
{
    GR_Draw_SetColour(0x0000FF);
    GR_Draw_Line(0, 0, 10, 0);
    EXPECT_EQ(g_VertexBatch.kind, PRIM_LINELIST);
    EXPECT_EQ(g_VertexBatch.format, VFORMAT_COLOUR);
    const auto v = BatchVertices<VertexColour>();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].x, 1.0f);
    EXPECT_EQ(v[0].y, 1.0f);
    EXPECT_EQ(v[1].x, 11.0f);
    EXPECT_EQ(v[1].y, 1.0f);
    EXPECT_EQ(v[0].colour, 0xFF0000FFu);
}

TEST_F(Primitives, ARectangleTakesTheOffsetOnItsSecondCornerAndWholeEdgesMoveOut)
{
    // The second corner moves by one pixel, and an edge that is then whole moves out by another
    // 0.01: 10 + 1 + 0.01 = 11.01. The fifth vertex of the fan repeats the second to close the
    // shape's outline at the first corner.
    GR_Draw_Rectangle(0, 0, 10, 10, false);
    auto v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(g_VertexBatch.kind, PRIM_TRIANGLEFAN);
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_EQ(v[0].y, 0.0f);
    EXPECT_FLOAT_EQ(v[2].x, 11.01f);
    EXPECT_FLOAT_EQ(v[2].y, 11.01f);
    EXPECT_EQ(v[4].x, v[0].x);
    // Empties the batch, so that the next read holds the outline alone.
    VertexBuilder_Flush();
    // 10.5 + 1 = 11.5 is not whole and stays, while 3 + 1 = 4 is whole and becomes 4.01.
    GR_Draw_Rectangle(0, 0, 10.5f, 3, true);
    EXPECT_EQ(g_VertexBatch.kind, PRIM_POINTLIST) << "the outline ends with its four corner points";
    v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[1].x, 11.5f) << "not a whole number: not moved";
    EXPECT_FLOAT_EQ(v[2].y, 4.01f);
}

TEST_F(Primitives, VertexCountsFollowTheCirclePrecision)
{
    struct Case {
        const char* name;
        void (*draw)();
        int32_t vertices;
    };
    // The circle counts follow from a precision of 24: filled, 24 triangles of 3 vertices make 72;
    // as an outline, 24 points and the first again make 25. Shapes of zero length add nothing.
    const Case cases[] = {
        {"filled circle", [] { GR_Draw_Circle(50, 50, 10, false); }, 72},
        {"circle outline", [] { GR_Draw_Circle(50, 50, 10, true); }, 25},
        {"filled rounded rectangle", [] { GR_Draw_RoundRect(0, 0, 40, 30, 10, 10, false); }, 30},
        {"rounded rectangle outline", [] { GR_Draw_RoundRect(0, 0, 40, 30, 10, 10, true); }, 30},
        {"filled triangle", [] { GR_Draw_Triangle(0, 0, 5, 0, 0, 5, false); }, 3},
        {"triangle outline", [] { GR_Draw_Triangle(0, 0, 5, 0, 0, 5, true); }, 4},
        {"wide line", [] { GR_Draw_LineWidth(0, 0, 10, 0, 4); }, 4},
        {"zero-length wide line", [] { GR_Draw_LineWidth(3, 3, 3, 3, 4); }, 0},
        {"zero-length arrow", [] { GR_Draw_Arrow(3, 3, 3, 3, 4); }, 0},
    };
    for (const Case& c : cases) {
        // Draws of the same kind can collect in one batch, so it is emptied first to make the
        // count belong to this case alone.
        VertexBuilder_Flush();
        c.draw();
        EXPECT_EQ(g_VertexBatch.count, c.vertices) << c.name;
    }
}

TEST_F(Primitives, EllipsePointsLieOnTheRadiiAboutTheOffsetCentre)
{
    // Four segments of three vertices give the 12 below. The centre moves by one to (11, 21); the
    // first edge point is at x = 11 + 5 = 16 and the second, a quarter turn on, at y = 21 + 5 =
    // 26.
    GR_Draw_SetCirclePrecision(4);
    GR_Draw_CircleColour(10, 20, 5, 0x0000FF, 0x00FF00, false);
    const auto v = BatchVertices<VertexColour>();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].x, 11.0f);
    EXPECT_EQ(v[0].y, 21.0f);
    EXPECT_EQ(v[0].colour, 0xFF0000FFu);
    EXPECT_NEAR(v[1].x, 16.0f, 1e-5);
    EXPECT_NEAR(v[2].y, 26.0f, 1e-5);
    EXPECT_EQ(v[1].colour, 0xFF00FF00u);
}

TEST_F(Primitives, UserPrimitivesCopyWhatTheyHoldUpToTheLimit)
{
    GR_Draw_PrimitiveBegin(PRIM_LINESTRIP, -1);
    // More vertices than a user primitive holds: 0 to 1000 are kept, 1001 in number, and the rest
    // are dropped without harm to those before.
    for (int i = 0; i < 1200; ++i)
        GR_Draw_VertexColour(float(i), 0, 0x00FF00, 0.5f);
    GR_Draw_PrimitiveEnd();
    const auto v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 1001u);
    EXPECT_EQ(v[1000].x, 1000.0f) << "no offset for user vertices";
    // Alpha 0.5 is 127.5 of 255, cut down to 127 = 0x7F.
    EXPECT_EQ(v[0].colour, 0x7F00FF00u);
    VertexBuilder_Flush();
    GR_Draw_PrimitiveBegin(42, -1);
    GR_Draw_Vertex(0, 0);
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(g_VertexBatch.count, 0) << "unknown kinds draw nothing";
}

TEST(Colours, StateAndArithmetic)
{
    GR_Draw_SetAlpha(0.5f);
    EXPECT_EQ(GR_Draw_GetColour() >> 24, 127u);
    // The alpha is kept as a byte, so 0.5 reads back as 127/255, about 0.498.
    EXPECT_FLOAT_EQ(GR_Draw_GetAlpha(), 127.0f / 255.0f);
    GR_Draw_SetAlpha(7.0f);
    EXPECT_EQ(GR_Draw_GetColour() >> 24, 255u);
    // The top byte of the colour given, 0x12, is dropped and the current alpha stays in its place.
    GR_Draw_SetColour(0x12345678);
    EXPECT_EQ(GR_Draw_GetColour(), 0xFF345678u);
    // The precision is cut down to a multiple of four and kept within 4 to 64: 30 gives 28, 63
    // gives 60, 2 gives 4 and 100 gives 64.
    for (auto [asked, got] : {std::pair{30, 28}, {2, 4}, {100, 64}, {24, 24}, {63, 60}}) {
        GR_Draw_SetCirclePrecision(asked);
        EXPECT_EQ(GR_Draw_GetCirclePrecision(), got) << asked;
    }
    // The precision is global, so the last value of the loop would change the vertex counts of
    // later tests.
    GR_Draw_ResetCirclePrecision();
    EXPECT_EQ(Colour_HSVToRGB(0, 255, 255), 0x0000FFu);
    EXPECT_EQ(Colour_HSVToRGB(85, 255, 255), 0x00FF00u);
    EXPECT_EQ(Colour_HSVToRGB(255, 255, 255), 0x0000FFu) << "hue 360 is hue 0";
    EXPECT_EQ(Colour_HSVToRGB(0, 0, 128), 0x808080u);
    float h, s, v;
    Colour_RGBToHSV(0x808080, &h, &s, &v);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(v, 128.0f);
    Colour_RGBToHSV(0x00FF00, &h, &s, &v);
    EXPECT_NEAR(h, 85.0f, 1e-4);
    EXPECT_EQ(Colour_Merge(0x000000, 0xFFFFFF, 0.5), 0x808080u);
    // Only the low byte of 0x103 is kept, which makes blue 3.
    EXPECT_EQ(Colour_MakeRGB(1, 2, 0x103), 0x030201u);
    uint8_t bytes[3];
    Colour_ToBytes(1, 2, 3, bytes);
    EXPECT_EQ(Colour_FromBytes(bytes), 0x030201u);
}

// --- on pixels ---

class PrimitivePixels : public DeviceTest {
protected:
    // Makes a 16 x 16 surface the target and clears it to zero, so untouched pixels read 0. The
    // caller resets the target before reading the pixels.
    int32_t Target()
    {
        const int32_t id = Surface_Create(16, 16, -1);
        EXPECT_TRUE(Surface_SetTarget(0, id));
        GR_Draw_ClearAlpha(0, 0.0f);
        return id;
    }
};

TEST_F(PrimitivePixels, AFilledRectangleCoversExactlyItsPixels)
{
    const int32_t id = Target();
    GR_Draw_SetColour(0x0000FF);
    // Both corners are included: columns 2 to 5 and rows 3 to 9, 4 x 7 = 28 pixels.
    GR_Draw_Rectangle(2, 3, 5, 9, false);
    ASSERT_TRUE(Surface_ResetTarget());
    const std::vector<uint32_t> pixels = SurfacePixels(id);
    ASSERT_EQ(pixels.size(), 256u);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 9;
            ASSERT_EQ(pixels[y * 16 + x], inside ? Rgba(255, 0, 0) : 0u) << x << "," << y;
        }
}

TEST_F(PrimitivePixels, HalfAlphaIsStoredAs127)
{
    const int32_t id = Target();
    // With blending on, the stored alpha would be a mix with the target; off, the drawn value is
    // written as it is.
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(0.5f);
    GR_Draw_Rectangle(0, 0, 3, 3, false);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(SurfacePixels(id)[0], Rgba(255, 255, 255, 127));
}

TEST_F(PrimitivePixels, ClearFillsTheTargetWithTheColourAndAlpha)
{
    const int32_t id = Target();
    GR_Draw_ClearAlpha(0x00FF00, 0.5f);
    ASSERT_TRUE(Surface_ResetTarget());
    // Pixel 100 is column 4 of row 6, away from the corner, and shows the second clear replacing
    // the one in Target.
    EXPECT_EQ(SurfacePixels(id)[100], Rgba(0, 255, 0, 127));
}

}  // namespace
