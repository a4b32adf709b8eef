// The real SDL2 window on a virtual X display: xdotool clicks and types into
// it, and Alt+F4 ends the loop. Skipped where Xvfb or xdotool is missing.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/InputTestSupport.h"
#include "tests/support/XvfbTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Input from xdotool crosses two processes and the X server, so its arrival cannot be timed. The
// tests run frames until the effect shows instead of waiting a fixed time.
class WindowXvfbTest : public WindowFixture {
protected:
    // Runs frames until the condition holds; false after ten seconds.
    static bool RunFramesUntil(const std::function<bool()>& condition)
    {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            // Messages are handled before IO_Update so that input which has arrived counts in this
            // frame. The condition is tested after every frame, because states such as a button's
            // release may last only one.
            ProcessMessages();
            IO_Update();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(WindowXvfbTest, RealWindowTakesAClickAndAKeyAndClosesWithExitCodeZero)
{
    if (!OnPath("Xvfb") || !OnPath("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps installs xvfb and xdotool)";
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    ScopedEnvironment environment;
    environment.Set("DISPLAY", display.Name().c_str());
    environment.Set("WAYLAND_DISPLAY", nullptr);
    environment.Set("SDL_VIDEODRIVER", "x11");

    // The process id makes the title unique, so that the search below cannot find another run's
    // window.
    const std::string title = "lx window test " + std::to_string(getpid());
    g_WindowSettings.offscreen = false;
    g_WindowSettings.displayName = title.c_str();
    g_WindowSettings.headerFlags = 0x20;
    Win32_CreateMainWindow(320, 240);
    host::Window* window = Window_Handle();
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->IsOffscreen()) << "SDL2 could not open a window on " << display.Name();
    IO_Init();
    // Cleared so that the wait proves a real focus message; keys typed before the window has the
    // focus would be lost.
    Window_SharedFlags.focus = 0;
    Win32_BringWindowToFront();
    ASSERT_TRUE(RunFramesUntil([] { return Window_SharedFlags.focus == 1; })) << "the window never got the focus";
    EXPECT_TRUE(window->IsVisible());

    std::string id;
    ASSERT_TRUE(Xdotool({"search", "--name", title}, &id)) << "xdotool found no window named " << title;
    // xdotool prints one id per line; the first is kept. Without a line break the whole text is
    // the id.
    id = id.substr(0, id.find('\n'));

    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, "40", "30"}));
    // Press and release are sent apart, each waited for. A full click could begin and end between
    // two frames, and the held state would never be seen.
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(RunFramesUntil([] { return IO_MouseButtonDown(1, 0) == 1; }));
    EXPECT_EQ(g_IOFrame.mouseX, 40);
    EXPECT_EQ(g_IOFrame.mouseY, 30);
    EXPECT_EQ(IO_GetMouseButton(0), 1);
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(RunFramesUntil([] { return IO_MouseButtonReleased(1, 0) == 1; }));

    ASSERT_TRUE(Xdotool({"key", "a"}));
    ASSERT_TRUE(RunFramesUntil([] { return std::string(IO_GetKeyboardString()) == "a"; }));
    // The last key is the key's code, 'A' even without Shift, while the last character is the
    // typed 'a'.
    EXPECT_EQ(IO_GetLastKey(), 'A');
    EXPECT_EQ(IO_GetLastChar(), 'a');

    // Set again right before the keys, so that the 0 waited for comes from Alt+F4.
    g_RunFlag = 1;
    ASSERT_TRUE(Xdotool({"key", "alt+F4"}));
    ASSERT_TRUE(RunFramesUntil([] { return g_RunFlag == 0; }));
    EXPECT_EQ(g_QuitSeen, 1);
    EXPECT_EQ(g_ExitCode, 0);

    Win32_DestroyWindow(window);
}

}  // namespace
