// The built-in image table and the splash screen's letterbox.
#include <fstream>

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Startup.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Lumbrix/GameHeader.h"
#include "Win32/Splash.h"
#include "tests/support/GraphicsTestSupport.h"

namespace {

using namespace gfxtest;

// Checks the images built into the program, then the quad the splash screen draws from them or
// from a splash.png file. The fixture keeps copies of g_GameHeader and g_Display, registers the
// built-in images and puts both globals back afterwards. In between, a test sets the splash mode,
// the built-in flag and the window size, calls Splash_Draw and reads the corners out of the vertex
// batch. Those corners show how the image is scaled to fit and centred.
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
        // Images 16 and 17 start with 0x89, the first byte of the PNG signature; the lower ones
        // listed here start with 'R'.
        EXPECT_EQ(texture->blob[0], c.index >= 16 ? 0x89 : 'R') << c.index;
        GR_D3D_FreeTexture(texture);
    }
    EXPECT_EQ(GR_GetBuiltinImageTexture(18), nullptr);
    EXPECT_EQ(GR_GetBuiltinImageTexture(-1), nullptr);
    const uint8_t outside = 0;
    EXPECT_FALSE(GR_IsBuiltinImageData(&outside));
}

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
        // Runs before the globals are put back, so this last call still sees the header and
        // display the test set.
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
    // Image 17 is 480 x 270. Fitted to a width of 640 it grows by 4/3 to a height of 360, which
    // leaves (480 - 360) / 2 = 60 above and puts the bottom edge at 420.
    EXPECT_FLOAT_EQ(v[0].y, 60.0f);
    EXPECT_EQ(v[2].x, 640.0f);
    EXPECT_FLOAT_EQ(v[2].y, 420.0f);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
}

TEST_F(Splash, ANarrowSplashFileInAWideWindowGetsBarsLeftAndRight)
{
    TempSaveArea area;
    g_GameHeader.splashMode = 3;
    g_GameHeader.flags &= ~GAME_FLAG_BUILTIN_SPLASH;
    EXPECT_FALSE(Splash_Available());
    // With the flag cleared and no splash.png there is nothing to show. Once the file is written
    // below, the same question is answered with yes, so the answer is not kept from the first
    // call.
    EXPECT_EQ(Splash_Draw(0), 0);
    const std::vector<uint8_t> png = MakeRGBAPNG(8, 6, std::vector<uint32_t>(48, Rgba(1, 2, 3)));
    std::ofstream(area.root / "program" / "splash.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    EXPECT_TRUE(Splash_Available());
    Window(1600, 900);
    EXPECT_GE(Splash_Draw(0), 1);
    const auto v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 4u);
    // The height limits here: 900 / 6 = 150, so the 8 pixels become 1200 wide. The bars are (1600
    // - 1200) / 2 = 200, and the right edge is at 1400.
    EXPECT_FLOAT_EQ(v[0].x, 200.0f);
    EXPECT_FLOAT_EQ(v[2].x, 1400.0f);
    EXPECT_EQ(v[2].y, 900.0f);
}

TEST_F(Splash, ModesWithoutAnImageDrawNothing)
{
    for (int32_t mode : {1, 4}) {
        g_GameHeader.splashMode = mode;
        // Available does not mean drawn: these modes report a splash, yet add no vertices to the
        // batch.
        EXPECT_TRUE(Splash_Available());
        EXPECT_EQ(Splash_Draw(0), 0);
        EXPECT_EQ(g_VertexBatch.count, 0);
    }
}

}  // namespace
