// The game window with the real GL device on a virtual X display, run frame
// by frame as the runner runs it; every frame clears what it shows to red.
// Tests skip where Xvfb is missing.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Window/WindowDisplay.h"
#include "Window/WindowRequests.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/XvfbTestSupport.h"
#include "tests/window/XWindowState.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace gamewindow {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kFullscreen = 0x1;
constexpr uint32_t kShowCursor = 0x20;
constexpr uint32_t kSizeable = 0x40;
constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;
// What every frame shows: red (red in the low byte of the clear colour).
constexpr uint32_t kClearRed = 0xFF0000FF;
constexpr uint32_t kShownRed = 0xFF0000;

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

inline const Expected kCovering{true, false, kScreenWidth, kScreenHeight};

inline bool Matches(const XWindowState& s, const Expected& e)
{
    const int32_t x = e.fullscreen ? 0 : (kScreenWidth - e.width) / 2;
    const int32_t y = e.fullscreen ? 0 : (kScreenHeight - e.height) / 2;
    const bool limits = e.fullscreen || (s.resizable == e.resizable && s.fixedSize == !e.resizable);
    return s.fullscreen == e.fullscreen && s.borderless == e.fullscreen && s.decorations == (e.fullscreen ? 0 : 1) &&
        limits && s.width == e.width && s.height == e.height && s.x == x && s.y == y;
}

class GameWindowXvfbTest : public WindowFixture {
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
    // countdown, the step (the game's code), a presented frame that shows
    // red (and what `draw` draws over it), then the messages.
    void Frame(const std::function<void()>& step = {})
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
        if (step)
            step();
        GR_D3D_Clear(kClearRed, 1.0f, GR_CLEAR_COLOUR);
        if (draw)
            draw();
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

    std::function<void()> draw;
    LeakCheckPause pause;
    std::unique_ptr<VirtualDisplay> display;
    ScopedEnvironment environment;
    XWindowState state;
    int32_t resets = 0;
};

}  // namespace gamewindow
