// The game window with the real GL device on a virtual X display: the
// fullscreen switch and the way back, read from SDL2's flags and the hints
// the X server holds for the window manager. Skipped where Xvfb is missing.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Window/WindowDisplay.h"
#include "Window/WindowRequests.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/XvfbTestSupport.h"
#include "tests/window/XWindowState.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kFullscreen = 0x1;
constexpr uint32_t kShowCursor = 0x20;
constexpr uint32_t kSizeable = 0x40;
constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;

// The X and GL libraries keep blocks for the process once a GL window has
// been open; the renderer's own memory is checked by the offscreen tests.
struct LeakCheckPause {
#if defined(__SANITIZE_ADDRESS__)
    LeakCheckPause()
    {
        __lsan_disable();
    }
    ~LeakCheckPause()
    {
        __lsan_enable();
    }
#endif
};

// A window of the size: over the screen without a frame, or framed in its
// middle, fixed or sizeable by the user.
struct Expected {
    bool fullscreen;
    bool resizable;
    int32_t width;
    int32_t height;
};

bool g_AtkLoose = getenv("ATK_WM") != nullptr;
bool Matches(const XWindowState& s, const Expected& e)
{
    if (g_AtkLoose && !e.fullscreen)
        return !s.fullscreen && !s.borderless && s.decorations == 1 && s.width == e.width && s.height == e.height;
    const int32_t x = e.fullscreen ? 0 : (kScreenWidth - e.width) / 2;
    const int32_t y = e.fullscreen ? 0 : (kScreenHeight - e.height) / 2;
    const bool limits = e.fullscreen || (s.resizable == e.resizable && s.fixedSize == !e.resizable);
    return s.fullscreen == e.fullscreen && s.borderless == e.fullscreen && s.decorations == (e.fullscreen ? 0 : 1) &&
        limits && s.width == e.width && s.height == e.height && s.x == x && s.y == y;
}

class FullscreenXvfbTest : public WindowFixture {
protected:
    void TearDown() override
    {
        GR_D3D_Shutdown();
        g_RenderStateManager.SetDefaults();
        WindowFixture::TearDown();
    }

    // A fresh virtual display; false (the test is skipped) without Xvfb.
    bool StartDisplay()
    {
        if (!OnPath("Xvfb"))
            return false;
        display = std::make_unique<VirtualDisplay>();
        EXPECT_FALSE(display->Name().empty()) << "Xvfb did not start";
        environment.Set("DISPLAY", display->Name().c_str());
        environment.Set("WAYLAND_DISPLAY", nullptr);
        environment.Set("SDL_VIDEODRIVER", "x11");
        EXPECT_TRUE(XWindowState_PrepareDisplay(display->Name()));
        return true;
    }

    // The game window of a header with these flags and its device, shown, as start-up makes them.
    host::Window* OpenGame(uint32_t flags, int32_t width, int32_t height)
    {
        g_WindowSettings.offscreen = false;
        g_WindowSettings.headerFlags = flags;
        host::Window* window = nullptr;
        // A busy machine sometimes keeps a fresh server from answering SDL2's first look.
        for (int attempt = 0; attempt < 5; ++attempt) {
            Win32_CreateMainWindow(width, height);
            window = Window_Handle();
            if (!window || !window->IsOffscreen())
                break;
            Win32_DestroyWindow(window);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_TRUE(window && !window->IsOffscreen()) << "no window on " << display->Name();
        if (!window || window->IsOffscreen())
            return nullptr;
        EXPECT_TRUE(GR_D3D_Init(window, width, height, flags));
        window->Show(host::SW_SHOW);
        return window;
    }

    void CloseGame()
    {
        GR_D3D_Shutdown();
        g_RenderStateManager.SetDefaults();
        Win32_DestroyWindow(Window_Handle());
        host::MessageQueue_Clear();
    }

    // One frame as the runner runs it around its body: the display reset's
    // countdown, a presented frame, then the messages.
    void Frame()
    {
        int32_t& countdown = g_WindowDisplay.resetCountdown;
        if (countdown > 1) {
            Graphics_ApplyWindowSize();
            --countdown;
        } else if (countdown == 1) {
            Graphics_ResetDisplay();
            countdown = 0;
            ++resets;
        }
        Start_Frame();
        End_Frame(true);
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Frames until the window is as expected; false after ten seconds.
    bool FramesUntil(const Expected& expected)
    {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            Frame();
            if (g_WindowDisplay.resetCountdown == 0 && XWindowState_Read(Window_Handle(), &state) &&
                Matches(state, expected))
                return true;
        }
        return false;
    }

    // Frames that must leave the window as it is and start no display reset.
    bool StaysFor(int32_t frames, const Expected& expected)
    {
        for (int32_t i = 0; i < frames; ++i) {
            Frame();
            if (g_WindowDisplay.resetCountdown != 0 || !XWindowState_Read(Window_Handle(), &state) ||
                !Matches(state, expected))
                return false;
        }
        return true;
    }

    LeakCheckPause pause;
    std::unique_ptr<VirtualDisplay> display;
    ScopedEnvironment environment;
    XWindowState state;
    int32_t resets = 0;
};

const Expected kCovering{true, false, kScreenWidth, kScreenHeight};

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
