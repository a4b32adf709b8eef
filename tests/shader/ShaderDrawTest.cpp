// Drawing through game shaders on an offscreen device, read back from a surface.
#include "Files/Function/Shader/Shader_Register.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Shader/Shader_Use.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/ShaderTestSupport.h"

namespace {

using namespace gfxtest;
using namespace shadertest;

// Small enough to compare every pixel, and even, so that the tests that split the target in two
// have a whole column boundary at 4.
constexpr int32_t kSize = 8;

// Target and Finish frame each drawing: one makes a black surface the target, the other brings the
// batch onto it and returns its pixels. What is drawn in between is checked pixel by pixel.
class ShaderDraw : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        int32_t id;
        if (!Function_Find("shader_set", &id))
            InitShaderFunctions();
    }
    void TearDown() override
    {
        Shader_Reset();
        DeviceTest::TearDown();
    }

    // A surface cleared to black as the target.
    int32_t Target()
    {
        const int32_t surface = Surface_Create(kSize, kSize, -1);
        EXPECT_TRUE(Surface_SetTarget(0, surface));
        GR_Draw_Clear(Rgba(0, 0, 0));
        return surface;
    }

    // Every pixel of the surface after the target is reset.
    std::vector<uint32_t> Finish(int32_t surface)
    {
        // The flush has to come before the target is reset, or vertices still waiting in the batch
        // would miss the surface being read.
        VertexBuilder_Flush();
        Surface_ResetTarget();
        return SurfacePixels(surface);
    }

    static void TexturedQuad(int32_t page, uint32_t colour)
    {
        // This vertex type begins with the texture coordinates and ends with the position, while
        // VertexColour begins with the position. Mixing up the two orders would still compile for
        // some fields.
        auto* v = static_cast<VertexTextured*>(
            VertexBuilder_Allocate(PRIM_TRIANGLESTRIP, GR_Texture_Get(page), VFORMAT_TEXTURED, 4));
        const float size = float(kSize);
        // Strip order: (0, 0), (8, 0), (0, 8), (8, 8), so the two triangles share the diagonal and
        // cover the whole target.
        v[0] = {0.0f, 0.0f, colour, 0.0f, 0.0f, 0.0f};
        v[1] = {1.0f, 0.0f, colour, size, 0.0f, 0.0f};
        v[2] = {0.0f, 1.0f, colour, 0.0f, size, 0.0f};
        v[3] = {1.0f, 1.0f, colour, size, size, 0.0f};
    }

    // Position and colour only: no texture coordinates.
    static void ColourQuad(uint32_t colour)
    {
        auto* v = static_cast<VertexColour*>(VertexBuilder_Allocate(PRIM_TRIANGLESTRIP, nullptr, VFORMAT_COLOUR, 4));
        const float size = float(kSize);
        v[0] = {0.0f, 0.0f, 0.0f, colour};
        v[1] = {size, 0.0f, 0.0f, colour};
        v[2] = {0.0f, size, 0.0f, colour};
        v[3] = {size, size, 0.0f, colour};
    }

    ErrorCapture errors;
};

TEST_F(ShaderDraw, TheBaseTextureSamplerShowsTheBatchTexture)
{
    // The sampler sits in slot 2 and not 0, so the quad turns blue only if the batch texture is
    // bound where the shader expects it.
    LoadedShaders shaders({Shader("textured", PassVertexStage(true), BaseTexturePixelStage(2))});
    ASSERT_EQ(Shader_Get(0)->errorText, nullptr) << log.Text();
    const uint32_t blue = Rgba(0, 0, 255);
    // A single texel gives the same blue at every texture coordinate, so one expected colour holds
    // for all 64 pixels.
    const int32_t page = GR_Texture_CreateFromData(1, 1, reinterpret_cast<const uint8_t*>(&blue), 4);
    const int32_t surface = Target();
    Call("shader_set", {Real(0)});
    EXPECT_EQ(g_BaseTextureStage, 2);
    TexturedQuad(page, Rgba(255, 255, 255));
    EXPECT_EQ(Finish(surface), std::vector<uint32_t>(kSize * kSize, blue)) << log.Text();
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(ShaderDraw, AUniformColoursAQuadAndSurvivesADeviceRebuild)
{
    LoadedShaders shaders({Shader("colour", PassVertexStage(false), ColourPixelStage())});
    ASSERT_EQ(Shader_Get(0)->errorText, nullptr) << log.Text();
    Call("shader_set", {Real(0)});
    const Val colour = Call("shader_get_uniform", {Real(0), Str("u_colour")});
    Call("shader_set_uniform_f", {colour, Real(0), Real(1), Real(0), Real(1)});
    int32_t surface = Target();
    // Two sources of colour that cannot be confused: green comes from the uniform through the game
    // shader, red from the draw colour through the built-in shaders.
    GR_Draw_SetColour(Rgba(255, 0, 0));
    GR_Draw_Rectangle(0, 0, kSize, kSize, false);
    // Taken before Finish, whose flush issues the draw that the count must show.
    const int64_t draws = g_VertexBatch.drawCalls;
    EXPECT_EQ(Finish(surface), std::vector<uint32_t>(kSize * kSize, Rgba(0, 255, 0))) << log.Text();
    EXPECT_GT(g_VertexBatch.drawCalls, draws);
    End_Frame(false);
    // Done between two frames. Neither shader_set nor the uniform setter is called again
    // afterwards, so green in the next drawing shows that the current shader and its constant came
    // through the rebuild.
    GR_D3D_RecreateDevice();
    ASSERT_TRUE(GR_D3D_HasDevice());
    ASSERT_TRUE(Start_Frame());
    surface = Target();
    GR_Draw_Rectangle(0, 0, kSize, kSize, false);
    EXPECT_EQ(Finish(surface), std::vector<uint32_t>(kSize * kSize, Rgba(0, 255, 0))) << log.Text();
    Call("shader_reset", {Real(0)});
    surface = Target();
    GR_Draw_Rectangle(0, 0, kSize, kSize, false);
    EXPECT_EQ(Finish(surface), std::vector<uint32_t>(kSize * kSize, Rgba(255, 0, 0))) << "the built-in shaders";
}

TEST_F(ShaderDraw, AUniformChangedBetweenTwoQuadsOfOneBatchColoursEachItsOwn)
{
    LoadedShaders shaders({Shader("colour", PassVertexStage(false), ColourPixelStage())});
    Call("shader_set", {Real(0)});
    const Val colour = Call("shader_get_uniform", {Real(0), Str("u_colour")});
    Call("shader_set_uniform_f", {colour, Real(0), Real(1), Real(0), Real(1)});
    const int32_t surface = Target();
    const float half = float(kSize) / 2.0f;
    // The far edge is included: a rectangle from 0 to 3 covers columns 0 to 3, the left half of
    // the eight.
    GR_Draw_Rectangle(0, 0, half - 1.0f, float(kSize), false);
    const int64_t draws = g_VertexBatch.drawCalls;
    Call("shader_set_uniform_f", {colour, Real(0), Real(1), Real(0), Real(1)});
    EXPECT_EQ(g_VertexBatch.drawCalls, draws) << "the same values draw nothing yet";
    // Drawn over pixels that are already green, this quad only keeps the batch going after the
    // setter call that changed nothing.
    GR_Draw_Rectangle(0, 0, half - 1.0f, 1.0f, false);
    // Now the value differs, so the waiting quads must be drawn with green before blue replaces
    // it. Without that flush the left half would come out blue too.
    Call("shader_set_uniform_f", {colour, Real(0), Real(0), Real(1), Real(1)});
    GR_Draw_Rectangle(half, 0, float(kSize), float(kSize), false);
    const std::vector<uint32_t> pixels = Finish(surface);
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x)
            EXPECT_EQ(pixels[size_t(y * kSize + x)], x < kSize / 2 ? Rgba(0, 255, 0) : Rgba(0, 0, 255))
                << x << "," << y;
    }
}

// The search goes on one character after each hit, so overlapping hits count: "aa" occurs twice in
// "aaa".
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(ShaderDraw, ColourVerticesFeedAShaderWithoutTextureCoordinates)
{
    LoadedShaders shaders({Shader("plain", PassVertexStage(false), ColourPixelStage())});
    Call("shader_set", {Real(0)});
    Call("shader_set_uniform_f",
         {Call("shader_get_uniform", {Real(0), Str("u_colour")}), Real(0), Real(0), Real(1), Real(1)});
    const int32_t surface = Target();
    // The vertices are red and the uniform is blue, so blue pixels show that the quad was drawn
    // and that the shader coloured it.
    ColourQuad(Rgba(255, 0, 0));
    EXPECT_EQ(Finish(surface), std::vector<uint32_t>(kSize * kSize, Rgba(0, 0, 255))) << log.Text();
}

TEST_F(ShaderDraw, AFormatThatCannotFeedTheShaderIsTriedOnce)
{
    // This vertex stage wants texture coordinates, which the colour format used below does not
    // have.
    LoadedShaders shaders({Shader("textured", PassVertexStage(true), BaseTexturePixelStage(0))});
    Call("shader_set", {Real(0)});
    const int32_t surface = Target();
    for (int32_t i = 0; i < 2; ++i) {
        ColourQuad(Rgba(255, 0, 0));
        // Flushing inside the loop makes two separate draws, so a second attempt at the input
        // layout would show in the log.
        VertexBuilder_Flush();
    }
    EXPECT_EQ(Finish(surface), std::vector<uint32_t>(kSize * kSize, Rgba(0, 0, 0)));
    // The failed layout is remembered: it is reported once for the pair of shader and format,
    // while each of the two draws logs its own failure.
    EXPECT_EQ(Occurrences(log.Text(),
                          "Could not generate input layout (is there a mismatch between your shader and "
                          "vertex format?)\n"),
              1u)
        << log.Text();
    EXPECT_EQ(Occurrences(log.Text(), "Draw failed due to invalid input layout\n"), 2u) << log.Text();
}

TEST_F(ShaderDraw, AClearOfPartOfTheTargetIgnoresTheGameShader)
{
    LoadedShaders shaders({Shader("colour", PassVertexStage(false), ColourPixelStage())});
    Call("shader_set", {Real(0)});
    Call("shader_set_uniform_f",
         {Call("shader_get_uniform", {Real(0), Str("u_colour")}), Real(0), Real(1), Real(0), Real(1)});
    const int32_t surface = Target();
    // The viewport limits the clear to the left half. Had the game shader coloured that clear,
    // those pixels would be green instead of red.
    GR_D3D_SetViewport(0, 0, kSize / 2, kSize);
    GR_Draw_Clear(Rgba(255, 0, 0));
    EXPECT_EQ(Shader_GetCurrent(), Shader_Get(0)) << "the shader is current again after the clear";
    GR_D3D_SetViewport(0, 0, kSize, kSize);
    // Blue should appear nowhere: the right half must come out green from the uniform, which shows
    // that the shader is really in use again after the clear.
    GR_Draw_SetColour(Rgba(0, 0, 255));
    GR_Draw_Rectangle(kSize / 2, 0, kSize, kSize, false);
    const std::vector<uint32_t> pixels = Finish(surface);
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x)
            EXPECT_EQ(pixels[size_t(y * kSize + x)], x < kSize / 2 ? Rgba(255, 0, 0) : Rgba(0, 255, 0))
                << x << "," << y;
    }
}

}  // namespace
