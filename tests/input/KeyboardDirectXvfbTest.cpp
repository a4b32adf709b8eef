// keyboard_check_direct on a real SDL2 window on a virtual X display: keys
// that xdotool holds are seen without the window taking a single message,
// also by a loop that waits for one inside a step.
// Skipped where Xvfb or xdotool is missing.
#include "host/window/KeyState.h"
#include "host/window/MessageQueue.h"
#include "host/window/Messages.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/InteractionTestSupport.h"
#include "tests/support/XvfbTestSupport.h"

namespace {

class KeyboardDirectXvfbTest : public WindowFixture {
protected:
    static double Direct(int32_t code)
    {
        const Val argument = Real(code);
        return Number(Call("keyboard_check_direct", {argument}));
    }

    // The display is read once a step: what xdotool did shows in the next one.
    static void Xdo(const std::vector<std::string>& args)
    {
        ASSERT_TRUE(Xdotool(args));
        IO_Update();
    }
};

TEST_F(KeyboardDirectXvfbTest, HeldKeysAreReadFromTheDisplayWhateverWindowHasTheFocus)
{
    if (!OnPath("Xvfb") || !OnPath("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps installs xvfb and xdotool)";
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    ScopedEnvironment environment;
    environment.Set("DISPLAY", display.Name().c_str());
    environment.Set("WAYLAND_DISPLAY", nullptr);
    environment.Set("SDL_VIDEODRIVER", "x11");
    RegisterInteractionFamily();
    g_WindowSettings.offscreen = false;
    Win32_CreateMainWindow(320, 240);
    host::Window* window = Window_Handle();
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->IsOffscreen()) << "SDL2 could not open a window on " << display.Name();

    EXPECT_EQ(Direct(1), 0);
    ASSERT_TRUE(Xdotool({"keydown", "a"}));
    EXPECT_EQ(Direct('A'), 0) << "the step's first read stands for the whole step";
    Xdo({"keydown", "shift"});
    // No message is pumped: the game window has not been told of either key.
    EXPECT_FALSE(host::KeyState_IsDown('A'));
    EXPECT_EQ(Direct('A'), 1);
    EXPECT_EQ(Direct(host::VK_SHIFT), 1);
    EXPECT_EQ(Direct(host::VK_LSHIFT), 1);
    EXPECT_EQ(Direct(host::VK_RSHIFT), 0);
    EXPECT_EQ(Direct(1), 1);
    EXPECT_EQ(Direct('B'), 0);
    EXPECT_EQ(Direct(300), 0);
    Xdo({"keyup", "a"});
    Xdo({"keyup", "shift"});
    EXPECT_EQ(Direct('A'), 0);
    EXPECT_EQ(Direct(1), 0);
    // The number pad gives the navigation keys, and its digits with Num Lock on.
    Xdo({"keydown", "KP_Home"});
    EXPECT_EQ(Direct(host::VK_HOME), 1);
    EXPECT_EQ(Direct(host::VK_NUMPAD0 + 7), 0);
    Xdo({"keyup", "KP_Home"});
    Xdo({"key", "Num_Lock"});
    Xdo({"keydown", "KP_7"});
    EXPECT_EQ(Direct(host::VK_NUMPAD0 + 7), 1);
    EXPECT_EQ(Direct(host::VK_HOME), 0);
    Xdo({"keyup", "KP_7"});
    Xdo({"key", "Num_Lock"});
    EXPECT_EQ(Direct(1), 0);
    Xdo({"mousedown", "3"});
    EXPECT_EQ(Direct(host::VK_RBUTTON), 1);
    Xdo({"mouseup", "3"});
    EXPECT_EQ(Direct(host::VK_RBUTTON), 0);

    // A game's loop that waits for a key inside one step (no update between
    // its questions) sees the key come, as it would asking the system each time.
    int output = -1;
    const pid_t pid = Spawn({"xdotool", "sleep", "0.1", "keydown", "b"}, &output);
    ASSERT_GT(pid, 0);
    const auto start = std::chrono::steady_clock::now();
    while (Direct('B') == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    }
    EXPECT_EQ(Direct('B'), 1) << "the key never came";
    ReadAll(output);
    waitpid(pid, nullptr, 0);
    Xdo({"keyup", "b"});
    // Before the display goes away with the test's end.
    Win32_DestroyWindow(window);
}

// With the display gone, the read answers from the window's messages and the
// window is told to close, as if its user had closed it: Xlib does not end the
// game from inside the call. Run in a child, whose SDL2 is left without a display.
void ReadAfterTheDisplayWentAway()
{
    VirtualDisplay display;
    ScopedEnvironment environment;
    environment.Set("DISPLAY", display.Name().c_str());
    environment.Set("WAYLAND_DISPLAY", nullptr);
    environment.Set("SDL_VIDEODRIVER", "x11");
    RegisterInteractionFamily();
    g_WindowSettings.offscreen = false;
    Win32_CreateMainWindow(320, 240);
    host::Window* window = Window_Handle();
    if (!window || window->IsOffscreen())
        _exit(2);
    host::KeyState_Set('A', true);
    display.Stop();
    int failures = 0;
    for (int32_t code = -1; code <= 256; ++code) {
        const double expected = code == 'A' || code == 1 ? 1 : 0;
        failures += Number(Call("keyboard_check_direct", {Real(code)})) != expected;
    }
    bool closing = false;
    host::Message message;
    while (host::PeekMessage(&message))
        closing = closing || (message.message == host::WM_SYSCOMMAND && message.wParam == host::SC_CLOSE);
    _exit(failures == 0 && closing ? 0 : 3);
}

TEST_F(KeyboardDirectXvfbTest, ALostDisplayConnectionClosesTheWindowInsteadOfEndingTheGame)
{
    if (!OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReadAfterTheDisplayWentAway(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
