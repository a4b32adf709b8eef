// Drawing through the engine's calls, read back pixel for pixel.
#include "EngineTestSupport.h"

#include <bit>

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/BuiltinShadersM.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"

namespace engine_render_test {
namespace {

using EngineDrawTest = EngineRenderTest;

// The row width 32 repeats the fixture's kWidth, a protected member that a free function can't
// reach, so the two must stay equal. Pixel (1, 1) is element 33.
uint32_t At(const std::vector<uint32_t>& pixels, int32_t x, int32_t y)
{
    return pixels[size_t(y) * 32 + size_t(x)];
}

TEST_F(EngineDrawTest, ClearFillsTheTargetAndAPartialViewportClearsOnlyItsPartInTheSameColour)
{
    // Alpha 40 makes the comparison cover the alpha channel too: a clear stores the colour as it
    // is, without blending.
    const uint32_t first = Rgba(10, 20, 30, 40);
    const uint32_t second = Rgba(200, 100, 50, 255);
    GR_D3D_Clear(first, 1.0f, GR_CLEAR_COLOUR);
    for (uint32_t pixel : ReadScreen())
        ASSERT_EQ(pixel, first);
    GR_D3D_Clear(second, 1.0f, GR_CLEAR_COLOUR);
    EXPECT_EQ(ReadScreen()[0], second);

    // The whole target goes back to the first colour before the viewport narrows, so a pixel the
    // partial clear misses is told from one it reaches.
    GR_D3D_Clear(first, 1.0f, GR_CLEAR_COLOUR);
    // Arguments are x, y, width and height: columns 8 to 23 (8 + 16 = 24) and rows 4 to 23 (4 + 20
    // = 24) are inside.
    Graphics_SetViewport(8, 4, 16, 20);
    GR_D3D_Clear(second, 1.0f, GR_CLEAR_COLOUR);
    const std::vector<uint32_t> pixels = ReadScreen();
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const bool inside = x >= 8 && x < 24 && y >= 4 && y < 24;
            ASSERT_EQ(At(pixels, x, y), inside ? second : first) << x << "," << y;
        }
}

TEST_F(EngineDrawTest, APointSampledTexturedQuadShowsEachTexelOverItsPixels)
{
    const uint32_t red = Rgba(255, 0, 0), green = Rgba(0, 255, 0), blue = Rgba(0, 0, 255), white = Rgba(255, 255, 255);
    D3DTexture* texture = MakeTexture(2, 2, {red, green, blue, white});
    GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, GR_CLEAR_COLOUR);
    // Eight pixels across two texels give each texel a 4 x 4 block, so the colour changes at x = 8
    // and y = 12. The white vertex colour leaves the texels unchanged.
    DrawQuad(texture, 4, 8, 12, 16, 0xFFFFFFFF);
    VertexBuilder_Flush();
    const std::vector<uint32_t> pixels = ReadScreen();
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            uint32_t expected = Rgba(0, 0, 0);
            if (x >= 4 && x < 12 && y >= 8 && y < 16)
                expected = y < 12 ? (x < 8 ? red : green) : (x < 8 ? blue : white);
            ASSERT_EQ(At(pixels, x, y), expected) << x << "," << y;
        }
}

// Source alpha and its inverse, the default blend.
TEST_F(EngineDrawTest, AWhiteTexelTintedAtAlphaOneIsExactlyTheTint)
{
    D3DTexture* white = MakeTexture(1, 1, {0xFFFFFFFF});
    GR_D3D_Clear(Rgba(90, 90, 90), 1.0f, GR_CLEAR_COLOUR);
    // The tints have alpha 255, so the blend takes all of the source and none of the grey 90
    // behind it. Any rounding in the texel times tint product would show as a difference.
    const uint32_t tints[] = {Rgba(1, 2, 3), Rgba(127, 128, 129), Rgba(254, 0, 77)};
    for (int i = 0; i < 3; ++i)
        DrawQuad(white, float(i * 4), 0, float(i * 4 + 4), 4, tints[i]);
    VertexBuilder_Flush();
    const std::vector<uint32_t> pixels = ReadScreen();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(At(pixels, i * 4 + 1, 1), tints[i]);
}

// Pinned to Mesa's llvmpipe: with a = 128 / 255 red becomes 255 a = 128,
// blue 255 (1 - a) = 127, and alpha a a + 1 (1 - a) = 191.25 gives 191.
TEST_F(EngineDrawTest, HalfAlphaBlendsAsLlvmpipeRoundsIt)
{
    D3DTexture* white = MakeTexture(1, 1, {0xFFFFFFFF});
    GR_D3D_Clear(Rgba(0, 0, 255, 255), 1.0f, GR_CLEAR_COLOUR);
    DrawQuad(white, 0, 0, 4, 4, Rgba(255, 0, 0, 128));
    VertexBuilder_Flush();
    EXPECT_EQ(ReadScreen()[0], Rgba(128, 0, 127, 191));
}

// Overlapping, tinted, part-transparent quads, textured and plain.
void DrawOverlaps(D3DTexture* texture)
{
    // At i = 11 the tint is red 35, green 231 and alpha 236. Rgba doesn't mask its arguments, so
    // each channel has to stay within 0 to 255 or it would spill into the next one. The furthest
    // corner is (31, 22), still on the screen.
    for (int32_t i = 0; i < 12; ++i) {
        const float x = float(i * 2), y = float(i);
        const uint32_t tint = Rgba(255 - uint32_t(i) * 20, uint32_t(i) * 21, 128, 60 + uint32_t(i) * 16);
        // This triangle is the upper left half of a 9 x 11 rectangle and the plain one below is
        // the other half. Switching between a texture and none breaks the batch at each step, so
        // both kinds are drawn in turn and their order matters to the blend.
        auto* v = static_cast<VertexTextured*>(VertexBuilder_Allocate(PRIM_TRIANGLELIST, texture, VFORMAT_TEXTURED, 3));
        v[0] = {0, 0, tint, x, y, 0};
        v[1] = {1, 0, tint, x + 9, y, 0};
        v[2] = {0, 1, tint, x, y + 11, 0};
        auto* c = static_cast<VertexColour*>(VertexBuilder_Allocate(PRIM_TRIANGLELIST, nullptr, VFORMAT_COLOUR, 3));
        c[0] = {x + 9, y, 0, tint};
        // One corner differs in colour and alpha, so interpolation across the triangle is compared
        // as well.
        c[1] = {x + 9, y + 11, 0, Rgba(0, 90, 255, 130)};
        c[2] = {x, y + 11, 0, tint};
    }
    // Flushing here draws everything while the shader choice set by the caller is still in force.
    VertexBuilder_Flush();
}

// The pixel shaders without fog and alpha test stand in for the full ones
// only while both are off.
TEST_F(EngineDrawTest, PixelShadersWithoutFogAndAlphaTestDrawWhatTheFullOnesDraw)
{
    D3DTexture* texture = MakeTexture(
        2, 2, {Rgba(255, 255, 255), Rgba(10, 200, 30, 128), Rgba(0, 0, 0, 0), Rgba(90, 80, 70, 3)});
    std::vector<uint32_t> images[2];
    // The flag indexes the images: 0 for the full shaders, 1 for the others. It is still true
    // after the loop, so the alpha test and fog checks below also show that the engine turns to
    // the full shaders when either state is on.
    for (const bool unfinished : {false, true}) {
        g_BuiltinShaders.useUnfinished = unfinished;
        GR_D3D_Clear(Rgba(20, 40, 60), 1.0f, GR_CLEAR_COLOUR);
        DrawOverlaps(texture);
        images[unfinished] = ReadScreen();
    }
    EXPECT_EQ(images[1], images[0]);

    // Alpha test on: a quad below the reference leaves the clear colour.
    GR_D3D_Clear(Rgba(20, 40, 60), 1.0f, GR_CLEAR_COLOUR);
    g_RenderStateManager.SetRenderState(RS_ALPHATESTENABLE, 1);
    g_RenderStateManager.SetRenderState(RS_ALPHAREF, 128);
    // Alpha 100 is below the reference 128, so the quad is discarded. Were it blended instead, red
    // would come out near 112 rather than 20.
    DrawQuad(nullptr, 0, 0, 4, 4, Rgba(255, 0, 0, 100));
    VertexBuilder_Flush();
    EXPECT_EQ(ReadScreen()[0], Rgba(20, 40, 60));
    g_RenderStateManager.SetRenderState(RS_ALPHATESTENABLE, 0);

    // Fog on, everything beyond its end: the fog colour.
    const float start = -2.0f, end = -1.0f;
    g_RenderStateManager.SetRenderState(RS_FOGENABLE, 1);
    g_RenderStateManager.SetRenderState(RS_FOGCOLOR, Rgba(0, 255, 0));
    // A render state holds 32 bits, so the float is passed by its bit pattern; a numeric
    // conversion would lose the negative value.
    g_RenderStateManager.SetRenderState(RS_FOGSTART, std::bit_cast<uint32_t>(start));
    g_RenderStateManager.SetRenderState(RS_FOGEND, std::bit_cast<uint32_t>(end));
    // DrawQuad puts its vertices at depth 0, past the fog end of -1, so nothing of the red is
    // left. Fog stays on until TearDown restores the default states.
    DrawQuad(nullptr, 0, 0, 4, 4, Rgba(255, 0, 0));
    VertexBuilder_Flush();
    EXPECT_EQ(ReadScreen()[0], Rgba(0, 255, 0));
}

}  // namespace
}  // namespace engine_render_test
