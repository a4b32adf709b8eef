// The built-in image table and the splash screen's letterbox.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Files/Base/Checksum.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Startup.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Lumbrix/GameHeader.h"
#include "Win32/Splash.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TempGameFolder.h"

namespace {

using namespace gfxtest;

// Indexes 0, 14, 15, 16 and 17 are sampled because size or kind changes around them. The null
// results for 18 and -1 fix the table's range at 0 to 17.
TEST(BuiltinImages, EighteenImagesOfTheRightKindsAndSizes)
{
    Graphics_RegisterBuiltinImages();
    struct Case {
        int32_t index;
        int32_t width;
        int32_t height;
        int32_t format;
    };
    const Case cases[] = {{0, 64, 64, TEXFMT_RGBA8},
                          {14, 64, 64, TEXFMT_RGBA8},
                          {15, 256, 128, TEXFMT_RGBA8},
                          {16, 64, 64, TEXFMT_RGBA8},
                          {17, 480, 270, TEXFMT_RGBA8}};
    for (const Case& c : cases) {
        D3DTexture* texture = GR_GetBuiltinImageTexture(c.index);
        ASSERT_NE(texture, nullptr) << c.index;
        EXPECT_EQ(texture->width, c.width) << c.index;
        EXPECT_EQ(texture->height, c.height) << c.index;
        EXPECT_TRUE(GR_IsBuiltinImageData(texture->blob));
        // 0x89 is the first byte of every PNG file, so images 16 and 17 must be carried as PNG,
        // while the ones below them are raw data that starts with 'R'.
        EXPECT_EQ(texture->blob[0], c.index >= 16 ? 0x89 : 'R') << c.index;
        GR_D3D_FreeTexture(texture);
    }
    EXPECT_EQ(GR_GetBuiltinImageTexture(18), nullptr);
    EXPECT_EQ(GR_GetBuiltinImageTexture(-1), nullptr);
    // A local variable's address cannot lie inside the image table, so the check must refuse it
    // whatever byte it holds.
    const uint8_t outside = 0;
    EXPECT_FALSE(GR_IsBuiltinImageData(&outside));
}

// A digest of what image `index` shows: its bytes for the raw images, its
// decoded pixels for the PNG ones (whose bytes depend on the compressor).
uint32_t ImageDigest(const D3DTexture* texture, int32_t index)
{
    if (index < 16)
        return CRC32_Update(texture->blob, texture->blobSize);
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* pixels = PNG_Load(texture->blob, uint32_t(texture->blobSize), false, &width, &height);
    // The digest is taken while the decoder still exists, since the pixels must not be read after
    // PNG_FreeDecoder. The splash, for example, gives 480 * 270 * 4 = 518400 bytes. A failed
    // decode gives 0, which matches none of the expected values.
    const uint32_t digest = pixels ? CRC32_Update(pixels, width * height * 4) : 0;
    PNG_FreeDecoder();
    return digest;
}

// Each carried image is drawn the first time it is asked for, once, and shows
// the same picture whatever order the images are asked for in.
TEST(BuiltinImages, EachImageIsDrawnOnceWithItsFixedPixels)
{
    const uint32_t expected[18] = {0xED1681E8, 0x6BE5D37D, 0x6EB6588B, 0xFCEE486D, 0xA5D664A3, 0x11A6203B,
                                   0x640B938F, 0x90AC4E00, 0xCDF5A043, 0x6332DF95, 0x9A621C6D, 0x36A6E9C7,
                                   0xC17A152C, 0x50453628, 0x12B3A6AE, 0xD818F583, 0xB8B95F99, 0xD6D29B2B};
    // ImageDigest needs the CRC table, so it is set up before the first digest.
    CRC32_InitTable();
    Graphics_RegisterBuiltinImages();
    const uint8_t* blobs[18] = {};
    // Images are asked for from the last to the first here and from the first to the last below,
    // so a picture that depended on the order would show up.
    for (int32_t index = 17; index >= 0; --index) {
        D3DTexture* texture = GR_GetBuiltinImageTexture(index);
        ASSERT_NE(texture, nullptr) << index;
        EXPECT_TRUE(Graphics_BuiltinImageDrawn(index));
        // The address is kept after the texture is freed. The second loop expects the same one, so
        // freeing a texture must leave the image's bytes in place.
        blobs[index] = texture->blob;
        EXPECT_EQ(ImageDigest(texture, index), expected[index]) << index;
        GR_D3D_FreeTexture(texture);
    }
    for (int32_t index = 0; index < 18; ++index) {
        D3DTexture* texture = GR_GetBuiltinImageTexture(index);
        EXPECT_EQ(texture->blob, blobs[index]) << index;
        EXPECT_TRUE(GR_IsBuiltinImageData(texture->blob + texture->blobSize - 1)) << index;
        GR_D3D_FreeTexture(texture);
    }
}

// Runs `startUp` in a process of its own, which has drawn no image before,
// and expects the particle shapes and the debug font drawn and no other image.
void ExpectOnlyTheStartUpImagesDrawnBy(void (*startUp)())
{
    // The "threadsafe" style runs the test binary anew for the child instead of only forking it,
    // so images drawn by earlier tests do not count as drawn there. The flag is global, so the old
    // value is kept and put back at the end.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Graphics_RegisterBuiltinImages();
            startUp();
            for (int32_t index = 0; index < 18; ++index) {
                // Exactly images 1 to 15 must be drawn. The first index that differs either way is
                // printed and ends the child with code 1, which fails the EXPECT_EXIT.
                if (Graphics_BuiltinImageDrawn(index) != (index >= 1 && index <= 15)) {
                    fprintf(stderr, "image %d\n", index);
                    _exit(1);
                }
            }
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// What start-up asks for (the particle shapes and the debug font) leaves the
// white square, the emblem and the splash undrawn.
TEST(BuiltinImagesAtStartUp, OnlyTheImagesAskedForAreDrawn)
{
    // The lambda captures nothing, which is what lets it convert to the plain function pointer the
    // helper takes.
    ExpectOnlyTheStartUpImagesDrawnBy([] {
        for (int32_t index = 1; index <= 15; ++index)
            GR_D3D_FreeTexture(GR_GetBuiltinImageTexture(index));
    });
}

// The images start-up asks for are drawn ahead, with no device, and no other.
TEST(BuiltinImagesAhead, StartUpImagesAreDrawnWithoutTextures)
{
    ExpectOnlyTheStartUpImagesDrawnBy(Graphics_DrawStartupImages);
}

// Tests here overwrite the global game header and window size freely. The fixture copies both
// before each test and puts them back afterwards.
class Splash : public BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        savedHeader_ = g_GameHeader;
        savedDisplay_ = g_Display;
        Graphics_RegisterBuiltinImages();
    }
    void TearDown() override
    {
        // This runs before the globals are restored, so the call still sees the splash mode and
        // window the test chose.
        Splash_Draw(-1);
        g_GameHeader = savedHeader_;
        g_Display = savedDisplay_;
        BatchTest::TearDown();
    }
    void Window(int32_t width, int32_t height)
    {
        g_Display.displayWidth = width;
        g_Display.displayHeight = height;
    }

private:
    GameHeader savedHeader_;
    GR_DisplaySizes savedDisplay_;
};

TEST_F(Splash, AWideImageInANarrowWindowGetsBarsAboveAndBelow)
{
    g_GameHeader.splashMode = 3;
    g_GameHeader.flags |= GAME_FLAG_BUILTIN_SPLASH;
    Window(640, 480);
    EXPECT_TRUE(Splash_Available());
    EXPECT_GE(Splash_Draw(0), 1);
    const auto v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].x, 0.0f);
    // The 480x270 image is scaled by 640 / 480 to 640x360. The 120 rows left over are split into
    // two bars of 60, so the picture runs from y = 60 to y = 420.
    EXPECT_FLOAT_EQ(v[0].y, 60.0f);
    EXPECT_EQ(v[2].x, 640.0f);
    EXPECT_FLOAT_EQ(v[2].y, 420.0f);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
}

TEST_F(Splash, ANarrowSplashFileInAWideWindowGetsBarsLeftAndRight)
{
    TempGameFolder area{"GraphicsTest"};
    g_GameHeader.splashMode = 3;
    g_GameHeader.flags &= ~GAME_FLAG_BUILTIN_SPLASH;
    // With the built-in flag cleared, mode 3 depends on splash.png, which does not exist yet.
    EXPECT_FALSE(Splash_Available());
    EXPECT_EQ(Splash_Draw(0), 0);
    const std::vector<uint8_t> png = MakeRGBAPNG(8, 6, std::vector<uint32_t>(48, Rgba(1, 2, 3)));
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before Splash_Available looks for it.
    std::ofstream(area.root / "program" / "splash.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    EXPECT_TRUE(Splash_Available());
    Window(1600, 900);
    EXPECT_GE(Splash_Draw(0), 1);
    const auto v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 4u);
    // An 8x6 image fills the height of 900 at a width of 1200. The remaining 400 columns give bars
    // of 200, so the picture runs from x = 200 to x = 1400.
    EXPECT_FLOAT_EQ(v[0].x, 200.0f);
    EXPECT_FLOAT_EQ(v[2].x, 1400.0f);
    EXPECT_EQ(v[2].y, 900.0f);
}

TEST_F(Splash, ModesWithoutAnImageDrawNothing)
{
    // These modes count as available although they add nothing to the batch, so Splash_Available
    // alone does not tell that an image will be drawn.
    for (int32_t mode : {1, 4}) {
        g_GameHeader.splashMode = mode;
        EXPECT_TRUE(Splash_Available());
        EXPECT_EQ(Splash_Draw(0), 0);
        EXPECT_EQ(g_VertexBatch.count, 0);
    }
}

}  // namespace
