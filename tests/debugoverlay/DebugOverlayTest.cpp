// The debug overlay on a fake microsecond clock: its bars, the frame rate
// behind fps_real, the text pen and the hidden menu's taps.
#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Lumbrix/CommandLine.h"
#include "tests/support/GraphicsTestSupport.h"

namespace {

using gfxtest::DeviceTest;

int64_t g_Now = 0;

int64_t FakeClock()
{
    return g_Now;
}

class DebugOverlayTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        savedFlags = g_CommandLine.debugOverlayFlags;
        g_DebugOverlay.clock = FakeClock;
        g_DebugOverlay.taps = 0;
        g_Now = 1000;
    }
    void TearDown() override
    {
        g_DebugOverlay.clock = nullptr;
        g_DebugOverlay.inFrame = false;
        g_CommandLine.debugOverlayFlags = savedFlags;
        DeviceTest::TearDown();
    }
    // One overlay frame: Total from 1000 to 51000 with "Update" from 17667 to 34333,
    // drawn onto a cleared 32 x 32 surface; its pixels.
    std::vector<uint32_t> DrawnFrame(int32_t flags)
    {
        g_CommandLine.debugOverlayFlags = flags;
        const int32_t surface = Surface_Create(32, 32, -1);
        EXPECT_TRUE(Surface_SetTarget(0, surface));
        GR_Draw_Clear(0xFF000000);
        g_Now = 1000;
        DebugOverlay_StartFrame();
        g_Now += 16667;
        DebugOverlay_BeginMarker(BAR_UPDATE, "Update");
        g_Now += 16666;
        DebugOverlay_EndMarker();
        g_Now += 16667;
        DebugOverlay_Draw();
        Surface_ResetTarget();
        return SurfacePixels(surface);
    }

    int32_t savedFlags = 0;
};

TEST_F(DebugOverlayTest, BarsShowAtTheirTimesInnerOverOuter)
{
    const std::vector<uint32_t> pixels = DrawnFrame(OVERLAY_BARS);
    ASSERT_EQ(pixels.size(), 32u * 32u);
    // 32 pixels stand for 1/15 s: Total covers x 0 to 24, Update x 8 to 16.
    const auto at = [&](int x, int y) { return pixels[size_t(y * 32 + x)]; };
    const int row = 18;  // below the frame-rate text, inside the bars
    EXPECT_EQ(at(4, row), BAR_TOTAL);
    EXPECT_EQ(at(12, row), BAR_UPDATE);
    EXPECT_EQ(at(20, row), BAR_TOTAL);
    EXPECT_EQ(at(28, row), 0xFF000000u) << "after the frame's end";
    EXPECT_EQ(at(4, 22), 0xFF000000u) << "below the bars";
}

TEST_F(DebugOverlayTest, TheAudioPanelFlagHidesTheBars)
{
    // What audio_debug(true) leaves in the flags word.
    const std::vector<uint32_t> pixels = DrawnFrame(OVERLAY_AUDIO);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], 0xFF000000u) << i;
}

TEST_F(DebugOverlayTest, TheFrameRateIsMeasuredWhileHidden)
{
    g_CommandLine.debugOverlayFlags = 0;
    DebugOverlay_StartFrame();
    g_Now += 20000;
    DebugOverlay_Draw();
    EXPECT_FLOAT_EQ(DebugOverlay_FrameRate(), 50.0f);
    // A frame of no measurable length keeps the last rate.
    DebugOverlay_StartFrame();
    DebugOverlay_Draw();
    EXPECT_FLOAT_EQ(DebugOverlay_FrameRate(), 50.0f);
}

TEST_F(DebugOverlayTest, TheBarAfterTheLastRecordIsIgnored)
{
    DebugOverlay_StartFrame();
    for (int32_t i = 1; i < OVERLAY_MAX_BARS; ++i)
        DebugOverlay_BeginMarker(BAR_TEXT, "Text");
    EXPECT_EQ(g_DebugOverlay.count, OVERLAY_MAX_BARS);
    DebugOverlay_BeginMarker(BAR_DRAW, "Draw");
    EXPECT_EQ(g_DebugOverlay.count, OVERLAY_MAX_BARS);
    EXPECT_EQ(g_DebugOverlay.depth, OVERLAY_MAX_BARS);
    EXPECT_STREQ(g_DebugOverlay.bars[OVERLAY_MAX_BARS - 1].name, "Text");
    g_DebugOverlay.inFrame = false;
}

TEST_F(DebugOverlayTest, TabsMoveThePenToTheNextMultipleOf64)
{
    DebugOverlay_BeginDraw();
    const int32_t a = DebugOverlay_TextWidth("A", 1);
    EXPECT_GT(a, 0);
    EXPECT_EQ(DebugOverlay_DrawText(0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF, "\tA", 2), a) << "a pen on 0 stays";
    EXPECT_EQ(DebugOverlay_DrawText(1.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF, "\tA", 2), 63 + a);
    EXPECT_EQ(DebugOverlay_DrawText(0.0f, 0.0f, 2.0f, 1.0f, 0xFFFFFFFF, "AAA", 2), 4 * a) << "maxChars and scale";
    EXPECT_EQ(DebugOverlay_TextWidth("\x01\x1F", 2), 0) << "codes below 32 have no glyph";
    EXPECT_EQ(DebugOverlay_DrawTextOutlined(0.0f, 0.0f, 0, 0, nullptr), 0);
    DebugOverlay_EndDraw();
}

// Taps the centre of cell (x, y) of the 10 x 10 grid over a 320 x 320 window.
void Tap(int32_t x, int32_t y)
{
    DebugOverlay_HandlePress(float(x * 32 + 16), float(y * 32 + 16), 320, 320);
}

TEST_F(DebugOverlayTest, TapPatternsOpenAndExpandTheMenuAndCloseShutsIt)
{
    g_CommandLine.debugOverlayFlags = 0;
    const int32_t open[7][2] = {{0, 0}, {9, 0}, {0, 0}, {9, 0}, {0, 9}, {9, 9}, {5, 5}};
    for (int i = 0; i < 6; ++i)
        Tap(open[i][0], open[i][1]);
    EXPECT_EQ(g_CommandLine.debugOverlayFlags, 0);
    Tap(5, 5);
    EXPECT_EQ(g_CommandLine.debugOverlayFlags, OVERLAY_MENU);

    const int32_t expand[8][2] = {{0, 9}, {9, 9}, {0, 9}, {9, 9}, {0, 0}, {9, 0}, {0, 0}, {9, 0}};
    for (int i = 0; i < 4; ++i)
        Tap(expand[i][0], expand[i][1]);
    Tap(5, 5);  // a wrong tap starts the pattern again
    for (const auto& cell : expand)
        Tap(cell[0], cell[1]);
    EXPECT_EQ(g_CommandLine.debugOverlayFlags, OVERLAY_MENU | OVERLAY_MENU_EXPANDED);

    DebugOverlay_HandlePress(20.0f, 20.0f, 320, 320);  // "FPS : OFF"
    EXPECT_EQ(g_CommandLine.debugOverlayFlags, OVERLAY_MENU | OVERLAY_MENU_EXPANDED | OVERLAY_BARS);
    DebugOverlay_HandlePress(300.0f, 90.0f, 320, 320);  // "CLOSE"
    EXPECT_EQ(g_CommandLine.debugOverlayFlags, OVERLAY_BARS);
}

}  // namespace
