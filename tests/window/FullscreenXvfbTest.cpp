// The game window with the real GL device on a virtual X display: the
// fullscreen switch and the way back, read from SDL2's flags and the hints
// the X server holds for the window manager. Skipped where Xvfb is missing.
#include "tests/window/GameWindowXvfb.h"

namespace {

using namespace gamewindow;

class FullscreenXvfbTest : public GameWindowXvfbTest { };

// Round trips of a sizeable and a fixed game, then a size asked while fullscreen.
TEST_F(FullscreenXvfbTest, LeavingFullscreenBringsBackTheFrameTheSizeAndThePlace)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    for (const bool sizeable : {true, false}) {
        SCOPED_TRACE(sizeable ? "sizeable" : "fixed");
        ASSERT_NE(OpenGame(kShowCursor | (sizeable ? kSizeable : 0), 320, 240), nullptr);
        const Expected windowed{false, sizeable, 320, 240};
        ASSERT_TRUE(FramesUntil(windowed)) << XWindowState_Describe(state);
        resets = 0;
        for (int32_t round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            Window_SetFullscreen(true);
            EXPECT_TRUE(FramesUntil(kCovering)) << XWindowState_Describe(state);
            EXPECT_TRUE(Window_GetFullscreen());
            Window_SetFullscreen(false);
            EXPECT_TRUE(FramesUntil(windowed)) << XWindowState_Describe(state);
            EXPECT_TRUE(StaysFor(30, windowed)) << XWindowState_Describe(state);
        }
        Window_SetFullscreen(true);
        EXPECT_TRUE(FramesUntil(kCovering)) << XWindowState_Describe(state);
        Window_SetSize(400, 300);
        EXPECT_TRUE(StaysFor(30, kCovering)) << XWindowState_Describe(state);
        Window_SetFullscreen(false);
        const Expected resized{false, sizeable, 400, 300};
        EXPECT_TRUE(FramesUntil(resized)) << XWindowState_Describe(state);
        EXPECT_TRUE(StaysFor(30, resized)) << XWindowState_Describe(state);
        EXPECT_EQ(resets, 6) << "one display reset per switch";
        CloseGame();
    }
}

TEST_F(FullscreenXvfbTest, AFullscreenStartStaysFullscreenAndLeavesToItsWindowedSize)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    ASSERT_NE(OpenGame(kFullscreen | kShowCursor | kSizeable, 320, 240), nullptr);
    ASSERT_TRUE(FramesUntil(kCovering)) << XWindowState_Describe(state);
    EXPECT_TRUE(StaysFor(30, kCovering)) << XWindowState_Describe(state);
    EXPECT_TRUE(Window_GetFullscreen());
    Window_SetFullscreen(false);
    const Expected windowed{false, true, 320, 240};
    EXPECT_TRUE(FramesUntil(windowed)) << XWindowState_Describe(state);
    EXPECT_TRUE(StaysFor(30, windowed)) << XWindowState_Describe(state);
    EXPECT_FALSE(Window_GetFullscreen());
    EXPECT_EQ(resets, 1);
}

// The user drags the frame, a window manager sending one size after
// another while the frames run: the window follows the drag and ends at
// the last size the user gave, and so does the display.
TEST_F(FullscreenXvfbTest, ADragOfTheFrameEndsAtTheSizeTheUserGave)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    ASSERT_NE(OpenGame(kShowCursor | kSizeable, 320, 240), nullptr);
    ASSERT_TRUE(FramesUntil({false, true, 320, 240})) << XWindowState_Describe(state);
    for (int32_t step = 1; step <= 20; ++step) {
        ASSERT_TRUE(XWindowState_Configure(Window_Handle(), 100, 100, 320 + 15 * step, 240 + 10 * step));
        Frame();
    }
    const Expected dragged{false, true, 620, 440};
    EXPECT_TRUE(FramesUntil(dragged)) << XWindowState_Describe(state);
    EXPECT_TRUE(StaysFor(30, dragged)) << XWindowState_Describe(state);
    int32_t width = 0;
    int32_t height = 0;
    Graphics_GetScreenSize(&width, &height);
    EXPECT_EQ(width, 620);
    EXPECT_EQ(height, 440);
}

// The size limits a game set hold its framed window, not the fullscreen
// one: it covers the display and gets the limits back on the way out.
TEST_F(FullscreenXvfbTest, SizeLimitsHoldTheFramedWindowNotTheFullscreenOne)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    ASSERT_NE(OpenGame(kShowCursor | kSizeable, 320, 240), nullptr);
    const Expected windowed{false, true, 320, 240};
    ASSERT_TRUE(FramesUntil(windowed)) << XWindowState_Describe(state);
    g_Window.maxWidth = 500;
    g_Window.maxHeight = 400;
    Window_SetFullscreen(true);
    EXPECT_TRUE(FramesUntil(kCovering)) << XWindowState_Describe(state);
    Window_SetFullscreen(false);
    EXPECT_TRUE(FramesUntil(windowed)) << XWindowState_Describe(state);
    EXPECT_EQ(state.maxWidth, 500);
    EXPECT_EQ(state.maxHeight, 400);
    g_Window.maxWidth = g_Window.maxHeight = 0;
}

// The size limits a game set hold the framed window also when the runner
// sizes it, on the way back from fullscreen or at a size the game asked
// for: the display takes the size the window was given.
TEST_F(FullscreenXvfbTest, TheDisplayTakesTheSizeTheLimitsGiveTheWindow)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    struct Case {
        const char* name;
        bool throughFullscreen;
        int32_t minWidth, maxWidth, maxHeight;
        int32_t askedWidth, askedHeight;  // 0: none
        Expected taken;
    };
    const Case cases[] = {
        {"smallest width set while fullscreen", true, 360, 0, 0, 0, 0, {false, true, 360, 240}},
        {"largest size set while fullscreen", true, 0, 300, 200, 0, 0, {false, true, 300, 200}},
        {"width asked below the smallest", false, 360, 0, 0, 330, 240, {false, true, 360, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(OpenGame(kShowCursor | kSizeable, 320, 240), nullptr);
        ASSERT_TRUE(FramesUntil({false, true, 320, 240})) << XWindowState_Describe(state);
        if (c.throughFullscreen) {
            Window_SetFullscreen(true);
            EXPECT_TRUE(FramesUntil(kCovering)) << XWindowState_Describe(state);
        }
        g_Window.minWidth = c.minWidth;
        g_Window.maxWidth = c.maxWidth;
        g_Window.maxHeight = c.maxHeight;
        if (c.throughFullscreen)
            Window_SetFullscreen(false);
        if (c.askedWidth > 0) {
            EXPECT_TRUE(FramesUntil({false, true, c.minWidth, 240})) << XWindowState_Describe(state);
            Window_SetSize(c.askedWidth, c.askedHeight);
        }
        EXPECT_TRUE(FramesUntil(c.taken)) << XWindowState_Describe(state);
        EXPECT_TRUE(StaysFor(30, c.taken)) << XWindowState_Describe(state);
        int32_t width = 0;
        int32_t height = 0;
        Graphics_GetScreenSize(&width, &height);
        EXPECT_EQ(width, c.taken.width);
        EXPECT_EQ(height, c.taken.height);
        EXPECT_EQ(g_D3D.backBufferWidth, c.taken.width);
        EXPECT_EQ(g_D3D.backBufferHeight, c.taken.height);
        g_Window.minWidth = g_Window.maxWidth = g_Window.maxHeight = 0;
        CloseGame();
    }
}

}  // namespace
