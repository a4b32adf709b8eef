// The texture stages, the render-target stack and the read-back clipping,
// through the engine's calls.
#include <cstring>

#include "EngineTestSupport.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/MemoryManager.h"
#include "tests/support/ScriptTestSupport.h"

namespace engine_render_test {
namespace {

using EngineTargetTest = EngineRenderTest;

TEST_F(EngineTargetTest, EightPushesSucceedAndTheNinthFails)
{
    // The count of eight holds only from an empty stack; a level left over from elsewhere would
    // make an earlier push fail.
    const int32_t start = g_TargetLevel;
    ASSERT_EQ(start, 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(GR_D3D_PushTargets()) << "push " << i + 1;
    // A refused push leaves the level at 8, so eight pops, one for each push that succeeded, bring
    // it back to 0.
    EXPECT_FALSE(GR_D3D_PushTargets());
    EXPECT_EQ(g_TargetLevel, 8);
    for (int i = 0; i < 8; ++i)
        GR_D3D_PopTargets();
    EXPECT_EQ(g_TargetLevel, 0);
}

TEST_F(EngineTargetTest, ATargetIsUnboundFromSamplingAndCannotBeSampledWhileDrawnInto)
{
    D3DTexture* surface = GR_D3D_CreateTexture(8, 8, 0, TEXCREATE_TARGET, TEXFMT_RGBA8);
    // Bound for sampling first, so that making it a render target has a binding to remove.
    GR_D3D_SetTexture(2, surface);
    ASSERT_EQ(g_StageTextures[2], surface);

    ASSERT_TRUE(GR_D3D_PushTargets());
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, surface));
    EXPECT_EQ(g_StageTextures[2], nullptr);

    // Colour target 0 is the level's depth texture as well.
    console.Clear();
    GR_D3D_SetTexture(0, surface);
    EXPECT_EQ(g_StageTextures[0], nullptr);
    EXPECT_EQ(console.Text(), "Trying to set texture that is also bound as depth buffer - bailing...\n");
    // A texture in slot 1 is a colour target but not the depth texture, which is why the same call
    // now reports the other message.
    D3DTexture* second = GR_D3D_CreateTexture(8, 8, 0, TEXCREATE_TARGET, TEXFMT_RGBA8);
    ASSERT_TRUE(GR_D3D_SetRenderTarget(1, second));
    console.Clear();
    GR_D3D_SetTexture(0, second);
    EXPECT_EQ(g_StageTextures[0], nullptr);
    EXPECT_EQ(console.Text(), "Trying to set texture that is also bound as surface - bailing...\n");
    // Taken out of its slot before it is freed, since a texture that is a current target is
    // refused by GR_D3D_FreeTexture.
    GR_D3D_SetRenderTarget(1, nullptr);
    GR_D3D_FreeTexture(second);

    // Drawing goes into the surface; the screen keeps its clear colour.
    GR_D3D_Clear(Rgba(9, 8, 7), 1.0f, GR_CLEAR_COLOUR);
    // The pop ends drawing into the surface, so ReadScreen below reads the screen and can show
    // that the clear didn't land there.
    GR_D3D_PopTargets();
    uint8_t* pixels = GR_D3D_ReadPixels(surface, 0, 0, 1, 1);
    ASSERT_NE(pixels, nullptr);
    uint32_t pixel;
    memcpy(&pixel, pixels, 4);
    // The caller owns the block that the read-back returns and gives it back through the memory
    // manager once the pixel is copied out.
    MemoryManager_Free(pixels);
    EXPECT_EQ(pixel, Rgba(9, 8, 7));
    EXPECT_NE(ReadScreen()[0], Rgba(9, 8, 7));
    GR_D3D_FreeTexture(surface);
}

TEST_F(EngineTargetTest, ReadBackClipsToTheTextureAndLeavesTheRestZero)
{
    std::vector<uint32_t> texels(8 * 8);
    // Values run from 0xFF000001 to 0xFF000040: each texel is distinct, so a shifted copy shows,
    // and none is 0, so 0 can only mean a pixel outside the texture.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | uint32_t(i + 1);
    D3DTexture* texture = MakeTexture(8, 8, texels);

    // The region covers -5 to 4 on both axes. Texel (0, 0) lands at (5, 5) of the 10 x 10 result,
    // and only texels 0 to 4 each way are copied.
    uint8_t* bytes = GR_D3D_ReadPixels(texture, -5, -5, 10, 10);
    ASSERT_NE(bytes, nullptr);
    std::vector<uint32_t> pixels(100);
    memcpy(pixels.data(), bytes, 400);
    MemoryManager_Free(bytes);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const uint32_t expected = (x < 5 || y < 5) ? 0 : texels[size_t(y - 5) * 8 + size_t(x - 5)];
            ASSERT_EQ(pixels[size_t(y) * 10 + size_t(x)], expected) << x << "," << y;
        }

    // These regions miss the texture altogether: one starts just past the last column, one ends
    // just before texel (0, 0) and one lies below the last row. The result is null, not a block of
    // zeros.
    EXPECT_EQ(GR_D3D_ReadPixels(texture, 8, 0, 4, 4), nullptr);
    EXPECT_EQ(GR_D3D_ReadPixels(texture, -4, -4, 4, 4), nullptr);
    EXPECT_EQ(GR_D3D_ReadPixels(texture, 2, 20, 4, 4), nullptr);
}

TEST_F(EngineTargetTest, WrittenPixelsAreClippedToTheTexture)
{
    D3DTexture* surface = GR_D3D_CreateTexture(4, 4, 0, TEXCREATE_TARGET, TEXFMT_RGBA8);
    GR_D3D_PushTargets();
    GR_D3D_SetRenderTarget(0, surface);
    // Cleared first so that the zeros expected around the written pixel don't depend on what a new
    // target holds.
    GR_D3D_Clear(0, 1.0f, GR_CLEAR_COLOUR);
    GR_D3D_PopTargets();
    const uint32_t block[4] = {1, 2, 3, 4};  // 2 x 2
    // The block covers columns -1 and 0 and rows 3 and 4. Only its top right pixel, value 2, falls
    // inside, at (0, 3), which is element 3 * 4 + 0 = 12.
    GR_D3D_WritePixels(reinterpret_cast<const uint8_t*>(block), surface, -1, 3, 2, 2);
    uint8_t* bytes = GR_D3D_ReadPixels(surface, 0, 0, 4, 4);
    ASSERT_NE(bytes, nullptr);
    uint32_t pixels[16];
    memcpy(pixels, bytes, sizeof(pixels));
    MemoryManager_Free(bytes);
    const uint32_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i], expected[i]) << i;
    GR_D3D_FreeTexture(surface);
}

TEST_F(EngineTargetTest, FreeingTheCurrentSurfaceIsRefused)
{
    D3DTexture* surface = GR_D3D_CreateTexture(4, 4, 0, TEXCREATE_TARGET, TEXFMT_RGBA8);
    GR_D3D_PushTargets();
    GR_D3D_SetRenderTarget(0, surface);
    {
        ErrorCapture errors;
        GR_D3D_FreeTexture(surface);
        EXPECT_EQ(errors.Last(), "Cannot free this surface - call surface_reset_target before calling surface_free\n");
    }
    // The refused call has left the surface alive and still bound, so it can be used and released
    // properly below.
    EXPECT_TRUE(GR_D3D_IsColourTarget(surface));
    GR_D3D_PopTargets();
    // The surface is off the current level and out of the targets before the second free, which is
    // then no longer refused.
    GR_D3D_RemoveFromTargets(surface);
    GR_D3D_FreeTexture(surface);
}

}  // namespace
}  // namespace engine_render_test
