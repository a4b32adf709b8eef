// The transform state: matrix slots, the 2-D view, culling and depth.
#include <cmath>

#include "EngineTestSupport.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"

namespace engine_render_test {
namespace {

// Only x and y are scaled; z and w keep the identity's 1.
Matrix Scale(float s)
{
    Matrix m;
    Matrix_Identity(&m);
    m.m[0][0] = m.m[1][1] = s;
    return m;
}

// No fixture makes a device here, so the set is dropped and the second read gives what the first
// one gave.
TEST(MatrixViewTest, MatricesAreOnlyStoredWhileADeviceExists)
{
    Matrix before;
    Matrix_Get(MATRIX_WORLD, &before);
    Matrix_Set(MATRIX_WORLD, Scale(3.0f));
    Matrix after;
    Matrix_Get(MATRIX_WORLD, &after);
    EXPECT_EQ(after.m[0][0], before.m[0][0]);
}

TEST(MatrixViewTest, VisibleAreaOfAViewPlainAndRotated)
{
    // An unrotated view is widened by 0.999 on each side: the right edge is 10 + 640 + 0.999 and
    // the bottom edge 20 + 480 + 0.999.
    Graphics_SetViewBounds(10, 20, 640, 480, 0);
    EXPECT_FLOAT_EQ(g_VisibleArea.left, 10 - 0.999f);
    EXPECT_FLOAT_EQ(g_VisibleArea.top, 20 - 0.999f);
    EXPECT_FLOAT_EQ(g_VisibleArea.right, 650.999f);
    EXPECT_FLOAT_EQ(g_VisibleArea.bottom, 500.999f);
    // A quarter turn swaps width and height about the same centre, (330, 250), so opposite edges
    // add up to 660 and 520. The sizes come out as 480 and 640, without the 0.999 margin.
    Graphics_SetViewBounds(10, 20, 640, 480, 90);
    EXPECT_NEAR(g_VisibleArea.right - g_VisibleArea.left, 480.0f, 0.01f);
    EXPECT_NEAR(g_VisibleArea.bottom - g_VisibleArea.top, 640.0f, 0.01f);
    EXPECT_NEAR(g_VisibleArea.left + g_VisibleArea.right, 660.0f, 0.01f);
    EXPECT_NEAR(g_VisibleArea.top + g_VisibleArea.bottom, 520.0f, 0.01f);
}

TEST(MatrixViewTest, DepthIsClamped)
{
    GR_SetDrawDepth(20000.0f);
    EXPECT_EQ(g_DrawDepth, 16000.0f);
    GR_SetDrawDepth(-20000.0f);
    EXPECT_EQ(g_DrawDepth, -16000.0f);
    // The depth is a global, so it goes back to 0 for the tests that follow.
    GR_SetDrawDepth(0.0f);
}

using DeviceMatrixTest = EngineRenderTest;

TEST_F(DeviceMatrixTest, TheCullRectIsTheVisibleAreaThroughTheInverseWorld)
{
    // Doubling the world halves what the view covers in world units, so 640 by 480 becomes a cull
    // rectangle of 320 by 240.
    Matrix_Set(MATRIX_WORLD, Scale(2.0f));
    Graphics_SetView(0, 0, 640, 480, 0);
    Graphics_UpdateCullRect();
    EXPECT_EQ(g_CullRect.left, 0.0f);
    EXPECT_EQ(g_CullRect.top, 0.0f);
    EXPECT_EQ(g_CullRect.right, 320.0f);
    EXPECT_EQ(g_CullRect.bottom, 240.0f);

    Matrix world, view, projection, product, expected;
    Matrix_Get(MATRIX_WORLD, &world);
    Matrix_Get(MATRIX_VIEW, &view);
    Matrix_Get(MATRIX_PROJECTION, &projection);
    Matrix_Get(MATRIX_WORLD_VIEW_PROJECTION, &product);
    // World comes first, then view, then projection. The comparison is exact, so another order or
    // grouping could fail by rounding alone. The second call names expected as both result and
    // first factor, so Matrix_Multiply must cope with that.
    Matrix_Multiply(&expected, world, view);
    Matrix_Multiply(&expected, expected, projection);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(product.m[r][c], expected.m[r][c]);
    // The world matrix outlives the test; left doubled, it would scale later draws.
    Matrix identity;
    Matrix_Identity(&identity);
    Matrix_Set(MATRIX_WORLD, identity);
}

TEST(TextureRecordTest, SizesAndMipLevels)
{
    // An ordinary texture is rounded up to powers of two, 100 by 60 to 128 by 64. A render target
    // keeps its exact size and has no pixel memory of its own.
    D3DTexture* texture = GR_D3D_CreateTexture(100, 60, 0, 0, TEXFMT_RGBA8);
    EXPECT_EQ(texture->width, 128);
    EXPECT_EQ(texture->height, 64);
    GR_D3D_FreeTexture(texture);
    texture = GR_D3D_CreateTexture(100, 60, 0, TEXCREATE_TARGET, TEXFMT_RGBA8);
    EXPECT_EQ(texture->width, 100);
    EXPECT_EQ(texture->pixels, nullptr);
    GR_D3D_FreeTexture(texture);

    // Five pixels in a row: each new pixel the mean of two neighbours,
    // per channel, truncated; the fifth takes no part.
    const uint32_t level0[5] = {0x10203040, 0x30406051, 0xFF000000, 0x01FFFFFF, 0x77777777};
    uint32_t level1[2];
    Texture_BuildMipLevel(level0, 5, 1, level1);
    EXPECT_EQ(level1[0], 0x20304848u);
    EXPECT_EQ(level1[1], 0x807F7F7Fu);
    uint32_t level2[1];
    // The next level is built from the truncated one, not from level 0: the top bytes 0x20 and
    // 0x80 give 0x50, and the low bytes 0x48 and 0x7F give 0x63.
    Texture_BuildMipLevel(level1, 2, 1, level2);
    EXPECT_EQ(level2[0], 0x50576363u);

    const uint32_t square[4] = {0x00000004, 0x00000001, 0x00000002, 0x00000002};
    uint32_t one;
    // With two rows, four pixels make one: 4 + 1 + 2 + 2 is 9, and a quarter of that truncates to
    // 2.
    Texture_BuildMipLevel(square, 2, 2, &one);
    EXPECT_EQ(one, 0x00000002u);
}

TEST(TextureRecordTest, ARawBlobOfKindOneIsA565Texture)
{
    // The four pixels after the 16-byte header take two bytes each and stay zero, as only the
    // format and sizes are checked.
    uint8_t blob[16 + 4 * 2] = {'R', 'A', 'W', ' ', 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
    D3DTextureInfo info;
    D3DTexture* texture = GR_D3D_CreateTextureFromImage(blob, sizeof(blob), &info, true);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, TEXFMT_B5G6R5);
    EXPECT_EQ(info.bitsPerPixel, 16);
    EXPECT_EQ(info.width, 2);
    const uint8_t notImage[8] = {'J', 'U', 'N', 'K'};
    EXPECT_EQ(GR_D3D_CreateTextureFromImage(notImage, sizeof(notImage), &info, true), nullptr);
    // The blob is the caller's: keep it from being freed.
    texture->blob = nullptr;
    GR_D3D_FreeTexture(texture);
}

}  // namespace
}  // namespace engine_render_test
