// The window and display builtins of the graphics family: on an offscreen
// window and without any window, and on a real SDL2 window under an Xvfb of
// two screens (skipped where Xvfb or xdotool is missing).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Option/Options_Ini.h"
#include "Platform/Support_Various.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/TestValues.h"
#include "tests/support/XvfbTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Calls the builtins by name, as a script would, and checks both their answers and the engine
// globals behind them. A change of size or fullscreen is made in two stages: the builtin records a
// request and starts a countdown, and the reset then carries it out. The tests call the reset
// directly instead of running frames. The globals outlive a test, so one that changes g_D3D,
// g_Display or g_WindowDisplay puts them back at its end.
class WindowBuiltins : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The function table outlives a test, so the lookup of one graphics builtin tells whether
        // the family is registered already. Its id is not used.
        int32_t id;
        if (!Function_Find("window_get_width", &id))
            InitGraphicFunctions();
    }

    void TearDown() override
    {
        // Cleared before the base class tears down, so that the device state no longer points at
        // the test's window while that runs. Tests that set g_D3D.window without restoring it rely
        // on this.
        g_D3D.window = nullptr;
        g_FrameTiming.sleepTiming = false;
        // 10 is the margin the getter test expects, so a test that sets another one must not leave
        // it behind.
        g_SleepMargin = 10;
        WindowFixture::TearDown();
    }

    static double Get(const char* name, const std::vector<Val>& args = {}) { return Number(Call(name, args)); }

    static std::vector<double> Reals(const Val& array)
    {
        std::vector<double> values;
        // The kind is tested before the array pointer is read, so a result that is not an array
        // gives an empty vector and fails the caller's comparison. The items are taken as reals
        // without a check of their own kind.
        for (int32_t i = 0; array.v.kind == VALUE_ARRAY && i < Array_GetLength(array.v.arr); ++i)
            values.push_back(array.v.arr->items[i].real);
        return values;
    }

    // Runs the message pump until the condition holds; false after ten seconds.
    static bool PumpUntil(const std::function<bool()>& condition)
    {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            // Messages are handled before the condition is tested, since sizes and positions from
            // the X server reach the window through them.
            ProcessMessages();
            if (condition())
                return true;
            // Gives the X server and xdotool time to act between two tries instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(WindowBuiltins, EveryGetterAnswersWithoutADisplay)
{
    // The pass without a window has to come first, because the window opened in the second stays
    // open to the end of the test.
    for (bool withWindow : {false, true}) {
        if (withWindow)
            OpenWindow(320, 200);
        struct Case {
            const char* name;
            double expected;
        };
        // The display values are those of the offscreen display and hold in both passes. Just the
        // client width and height depend on the window: 0 by 0 without one, 320 by 200 with it.
        const Case cases[] = {
            {"display_get_width", 1920},
            {"display_get_height", 1080},
            {"display_get_frequency", 60},
            {"display_get_orientation", 0},
            {"display_get_timing_method", 1},
            {"display_get_sleep_margin", 10},
            {"window_get_fullscreen", 0},
            {"window_get_cursor", -1},
            {"window_get_showborder", 0},
            {"window_get_showicons", 0},
            {"window_get_stayontop", 0},
            {"window_get_sizeable", 0},
            {"window_get_width", withWindow ? 320.0 : 0.0},
            {"window_get_height", withWindow ? 200.0 : 0.0},
            {"window_mouse_get_x", 0},
            {"window_views_mouse_get_x", 0},
        };
        for (const Case& c : cases)
            EXPECT_EQ(Get(c.name), c.expected) << c.name << (withWindow ? " with" : " without") << " a window";
        // These values are not fixed here, so the test asks just for a real number. The argument
        // is the view index for window_view_mouse_get_x; the other names are called with the same
        // list.
        for (const char* name : {"display_mouse_get_x", "window_get_x", "window_get_visible", "window_get_colour",
                                 "window_view_mouse_get_x"})
            EXPECT_EQ(Call(name, {Real(0)}).Kind(), uint32_t(VALUE_REAL)) << name;
        EXPECT_EQ(Text(Call("window_get_caption", {})), "");
        // Each display gives eight values: the visible part of the rectangle as left, top, right,
        // bottom, then the display's own rectangle. Here the left edge -10 is cut to 0 and the
        // other three edges lie inside 1920 by 1080.
        EXPECT_EQ(Reals(Call("window_get_visible_rects", {Real(-10), Real(5), Real(100), Real(50)})),
                  (std::vector<double>{0, 5, 100, 50, 0, 0, 1920, 1080}));
    }
}

TEST_F(WindowBuiltins, TheTimingMethodIsZeroOrOneAndStartsAtOne)
{
    EXPECT_EQ(Get("display_get_timing_method"), 1);
    Call("display_set_timing_method", {Real(0)});
    EXPECT_EQ(Get("display_get_timing_method"), 0);
    EXPECT_TRUE(g_FrameTiming.sleepTiming);
    // Sent while the method is 0, so that taking any nonzero value for 1 would show up as a
    // change.
    Call("display_set_timing_method", {Real(2)});
    EXPECT_EQ(Get("display_get_timing_method"), 0) << "2 is ignored";
    Call("display_set_timing_method", {Real(1)});
    EXPECT_EQ(Get("display_get_timing_method"), 1);
    EXPECT_FALSE(g_FrameTiming.sleepTiming);
}

TEST_F(WindowBuiltins, ADisplayResetKeepsOnlyASupportedAntialiasingLevel)
{
    const GR_D3D_State saved = g_D3D;
    // The supported levels are bits, here 14 in all. Each expected level is the request masked
    // with it: 0x104 & 14 is 4, 6 & 14 is 6, and 1 and 16 share no bit with it and give 0.
    g_D3D.aaMask = 2 | 4 | 8;
    struct Case {
        double requested;
        int32_t kept;
    };
    const Case cases[] = {{4, 4}, {1, 0}, {0, 0}, {0x104, 4}, {16, 0}, {6, 6}};
    for (const Case& c : cases) {
        // Back to 0 for each case, so the 1 seen below comes from this call and not from the one
        // before.
        g_WindowDisplay.resetCountdown = 0;
        Call("display_reset", {Real(c.requested), Bool(true)});
        EXPECT_EQ(g_D3D.aaLevel, c.kept) << c.requested;
        EXPECT_EQ(g_WindowDisplay.resetCountdown, 1) << "a full reset is requested";
    }
    // The second argument of display_reset is the vertical sync switch. The loop passed true, and
    // the next call shows that false is stored too.
    EXPECT_TRUE(g_D3D.vsync);
    Call("display_reset", {Real(0), Bool(false)});
    EXPECT_FALSE(g_D3D.vsync);
    g_D3D = saved;
    g_WindowDisplay.resetCountdown = 0;
}

TEST_F(WindowBuiltins, TheSleepMarginComesFromOptionsIni)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
        ("lx_sleep_margin_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the options are loaded.
    std::ofstream(folder / "options.ini") << "[Windows]\nSleepMargin=4\n";
    // No data.win exists in the folder; its path just tells the loader where to look for
    // options.ini.
    Options_LoadIniBeside((folder / "data.win").c_str());
    EXPECT_EQ(Get("display_get_sleep_margin"), 4);
    // The builtin replaces the value read from the file; TearDown puts the default back.
    Call("display_set_sleep_margin", {Real(7)});
    EXPECT_EQ(g_SleepMargin, 7);
    Options_FreeIni();
    std::filesystem::remove_all(folder);
}

TEST_F(WindowBuiltins, TheMouseMovesOnlyWhileTheApplicationIsActive)
{
    host::OffscreenWindow* window = OpenWindow(320, 200);
    // Without the focus flag both mouse builtins must leave the cursor where it is. The same
    // request is repeated below with the flag set, which shows that the flag makes the difference.
    Window_SharedFlags.focus = 0;
    Call("display_mouse_set", {Real(50), Real(60)});
    Call("window_mouse_set", {Real(5), Real(6)});
    int32_t x = -1, y = -1;
    window->GetCursorScreenPosition(&x, &y);
    EXPECT_NE(x, 50);
    Window_SharedFlags.focus = 1;
    Call("display_mouse_set", {Real(50), Real(60)});
    EXPECT_EQ(Get("display_mouse_get_x"), 50);
    EXPECT_EQ(Get("display_mouse_get_y"), 60);
}

TEST_F(WindowBuiltins, PacingWatchesTheMonitorHoldingTheWindow)
{
    OpenWindow(320, 200);
    const GR_D3D_State savedDevice = g_D3D;
    const GR_D3D_Pacing savedPacing = g_D3DPacing;
    // Monitor 3 is not the one holding the window, so the first call sees a change of monitor. The
    // other fields get values that differ from their reset state, which makes the clearing
    // visible.
    g_D3DPacing.monitor = 3;
    g_D3DPacing.revertedToSleep = true;
    g_D3DPacing.longWaits = 5;
    g_D3DPacing.writePos = 7;
    g_D3D.refreshRate = 75.0f;
    GR_D3D_TrackMonitor();
    EXPECT_EQ(g_D3DPacing.monitor, 0);
    EXPECT_FALSE(g_D3DPacing.revertedToSleep) << "a new monitor gives vertical-blank pacing a new try";
    EXPECT_EQ(g_D3DPacing.longWaits, 0);
    EXPECT_EQ(g_D3DPacing.writePos, 0);
    EXPECT_EQ(g_D3D.refreshRate, 60.0f) << "the offscreen display's rate";

    // The monitor is now 0 and stays so, which means the second call must keep the fallback to
    // sleeping. The rate 60.5 is about 0.8% away from 60, inside the tolerance, and is kept as
    // well; the 75 above was replaced.
    g_D3DPacing.revertedToSleep = true;
    g_D3D.refreshRate = 60.5f;
    GR_D3D_TrackMonitor();
    EXPECT_TRUE(g_D3DPacing.revertedToSleep) << "the same monitor";
    EXPECT_EQ(g_D3D.refreshRate, 60.5f) << "within 1% of the mode's frequency";
    int32_t width = 0, height = 0;
    GR_D3D_GetMonitorSize(&width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    g_D3D = savedDevice;
    g_D3DPacing = savedPacing;
}

// Without a device nothing refuses the switch: the window alone shows it.
TEST_F(WindowBuiltins, FullscreenIsAWindowWithoutAFrameOverTheMonitorUntilTheFrameComesBack)
{
    host::OffscreenWindow* window = OpenWindow(320, 200);
    const GR_D3D_State savedDevice = g_D3D;
    const GR_DisplaySizes savedDisplay = g_Display;
    g_D3D.window = window;
    // The engine's sizes are all made equal to the window's 320 by 200, so the way back from
    // fullscreen has a known size to return to.
    g_Display = GR_DisplaySizes{};
    g_Display.maxWidth = g_Display.displayWidth = g_Display.screenWidth = g_Display.rememberedWidth = 320;
    g_Display.maxHeight = g_Display.displayHeight = g_Display.screenHeight = g_Display.rememberedHeight = 200;
    const uint32_t windowed = window->Style();
    // The frame must be there at the start, or its absence in fullscreen would prove nothing.
    ASSERT_NE(windowed & host::WS_CAPTION, 0u);
    const uint32_t pixel = 0;
    // A one-pixel icon can be told apart by width: it still shows as 1 in fullscreen, and as
    // host::IconSize(false) once the icon has been sent again on the way back.
    window->SetIcon(host::Icon{1, 1, &pixel});
    const auto place = [window] {
        int32_t x = 0, y = 0, width = 0, height = 0;
        window->GetClientPosition(&x, &y);
        window->GetClientSize(&width, &height);
        return std::vector<int32_t>{x, y, width, height};
    };

    Call("window_set_fullscreen", {Bool(true)});
    // The builtin has just recorded the request. The reset makes the switch at once, without
    // waiting for the countdown.
    Graphics_ResetDisplay();
    EXPECT_EQ(window->Style() & (host::WS_CAPTION | host::WS_THICKFRAME), 0u);
    EXPECT_NE(window->Style() & host::WS_POPUP, 0u);
    EXPECT_EQ(place(), (std::vector<int32_t>{0, 0, 1920, 1080}));
    EXPECT_EQ(window->IconShown().width, 1);
    EXPECT_EQ(Window_SharedFlags.fullscreen, 1);

    Call("window_set_fullscreen", {Bool(false)});
    Graphics_ResetDisplay();
    EXPECT_EQ(window->Style(), windowed);
    // The window comes back centred on the monitor: x is (1920 - 320) / 2 = 800 and y is (1080 -
    // 200) / 2 = 440.
    EXPECT_EQ(place(), (std::vector<int32_t>{(1920 - 320) / 2, (1080 - 200) / 2, 320, 200}));
    EXPECT_EQ(window->IconShown().width, host::IconSize(false)) << "the icon is sent again";
    EXPECT_EQ(Window_SharedFlags.fullscreen, 0);

    // Runs while g_D3D still holds the state the resets worked on; the saved copy overwrites it on
    // the next line.
    GR_D3D_FreeSpecialTextures();
    g_D3D = savedDevice;
    g_Display = savedDisplay;
    // Drops any request or countdown left over, so the next test starts with none pending.
    g_WindowDisplay = WindowDisplay{};
}

TEST_F(WindowBuiltins, FullscreenAskedOnAndOffManyTimesInAFrameEndsAsTheLastRequest)
{
    host::OffscreenWindow* window = OpenWindow(320, 200);
    const GR_D3D_State savedDevice = g_D3D;
    const GR_DisplaySizes savedDisplay = g_Display;
    g_D3D.window = window;
    g_Display = GR_DisplaySizes{};
    g_Display.maxWidth = g_Display.displayWidth = g_Display.screenWidth = g_Display.rememberedWidth = 320;
    g_Display.maxHeight = g_Display.displayHeight = g_Display.screenHeight = g_Display.rememberedHeight = 200;
    const uint32_t windowed = window->Style();
    const auto place = [window] {
        int32_t x = 0, y = 0, width = 0, height = 0;
        window->GetClientPosition(&x, &y);
        window->GetClientSize(&width, &height);
        return std::vector<int32_t>{x, y, width, height};
    };
    // The getter must answer with the request at once, even though the window itself changes at
    // the next reset.
    const auto ask = [](bool fullscreen) {
        Call("window_set_fullscreen", {Bool(fullscreen)});
        EXPECT_EQ(Get("window_get_fullscreen"), fullscreen ? 1 : 0);
    };

    // Each round asks for a size of its own, from 300 by 200 in round 0 to 339 by 278 in round 39,
    // so a size left from an earlier round cannot pass for the right one.
    for (int32_t round = 0; round < 40; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int32_t width = 300 + round;
        const int32_t height = 200 + 2 * round;
        ask(true);
        // This size is replaced two lines below, before any reset has run, and must not turn up
        // when fullscreen ends.
        Call("window_set_size", {Real(width + 7), Real(height + 7)});
        ask(false);
        Call("window_set_size", {Real(width), Real(height)});
        ask(true);
        Graphics_ResetDisplay();
        EXPECT_EQ(window->Style(), host::WS_POPUP);
        EXPECT_EQ(place(), (std::vector<int32_t>{0, 0, 1920, 1080}));
        EXPECT_EQ(Get("window_get_fullscreen"), 1);
        EXPECT_EQ(Window_SharedFlags.fullscreen, 1);
        // A size asked while fullscreen waits for the way back, through a reset that keeps fullscreen.
        Call("window_set_size", {Real(width + 3), Real(height + 3)});
        Call("window_set_size", {Real(width), Real(height)});
        // Off and on again between two resets: the window must stay fullscreen and the size stored
        // above must survive.
        ask(false);
        ask(true);
        Graphics_ResetDisplay();
        EXPECT_EQ(window->Style(), host::WS_POPUP);
        EXPECT_EQ(place(), (std::vector<int32_t>{0, 0, 1920, 1080}));

        // An odd number of switches, so the last request differs from the state the window is in
        // and the reset has to leave fullscreen.
        ask(false);
        ask(true);
        ask(false);
        Graphics_ResetDisplay();
        EXPECT_EQ(window->Style(), windowed);
        EXPECT_EQ(place(), (std::vector<int32_t>{(1920 - width) / 2, (1080 - height) / 2, width, height}))
            << "back at the last size asked for";
        EXPECT_EQ(Get("window_get_fullscreen"), 0);
        EXPECT_EQ(Window_SharedFlags.fullscreen, 0);
        // Asked both ways and back: nothing changes.
        ask(true);
        // Here the last request matches the present state, so the reset must leave style, place
        // and size alone.
        ask(false);
        Graphics_ResetDisplay();
        EXPECT_EQ(window->Style(), windowed);
        EXPECT_EQ(place(), (std::vector<int32_t>{(1920 - width) / 2, (1080 - height) / 2, width, height}));
    }

    GR_D3D_FreeSpecialTextures();
    g_D3D = savedDevice;
    g_Display = savedDisplay;
    g_WindowDisplay = WindowDisplay{};
}

// Runs the same builtins on a real SDL2 window, where a change has to go through an X server.
// Results are therefore polled with PumpUntil instead of read once. The members are destroyed in
// reverse order, so the environment goes before the display it names. Each test calls
// OpenRealWindow first and skips if it returns false.
class WindowBuiltinsXvfb : public WindowBuiltins {
protected:
    // A real window on a fresh Xvfb of two screens; false (skipped) without the tools.
    bool OpenRealWindow()
    {
        if (!OnPath("Xvfb") || !OnPath("xdotool"))
            return false;
        // The tests below count on these sizes: the window opens on the first screen, 1024 by 768,
        // and the second is 800 by 600.
        display = std::make_unique<VirtualDisplay>(std::vector<std::string>{"1024x768x24", "800x600x24"});
        EXPECT_FALSE(display->Name().empty()) << "Xvfb did not start";
        // The environment must be set before the window is created, since SDL picks its video
        // driver and display from it. Clearing WAYLAND_DISPLAY and naming x11 keeps it off the
        // desktop session the tests may be run from.
        environment.Set("DISPLAY", display->Name().c_str());
        environment.Set("WAYLAND_DISPLAY", nullptr);
        environment.Set("SDL_VIDEODRIVER", "x11");
        // The title is how xdotool finds the window, and the process id makes it differ from that
        // of another run.
        title = "lx window builtins " + std::to_string(getpid());
        g_WindowSettings.offscreen = false;
        g_WindowSettings.displayName = title.c_str();
        Win32_CreateMainWindow(320, 240);
        window = Window_Handle();
        EXPECT_FALSE(window->IsOffscreen()) << "SDL2 could not open a window on " << display->Name();
        window->Show(host::SW_SHOW);
        // Window creation can end with an offscreen window. That is already recorded as a failure
        // above, and returning false stops the caller from going on with a window the X server
        // does not know.
        if (window->IsOffscreen())
            return false;
        // The search is repeated because the X server learns of the window and its title some time
        // after Show.
        EXPECT_TRUE(PumpUntil([&] { return Xdotool({"search", "--name", title}, &windowId); }));
        // The search prints one id per line; the first is kept without its newline. Without a
        // newline find returns npos and substr keeps the whole text.
        windowId = windowId.substr(0, windowId.find('\n'));
        return true;
    }

    // The window's title as the X server has it.
    std::string XTitle() const
    {
        std::string name;
        Xdotool({"getwindowname", windowId}, &name);
        // Cuts the newline xdotool prints after the name, so the title can be compared as it is.
        return name.substr(0, name.find('\n'));
    }

    std::unique_ptr<VirtualDisplay> display;
    ScopedEnvironment environment;
    std::string title;
    std::string windowId;
    host::Window* window = nullptr;
};

TEST_F(WindowBuiltinsXvfb, TheRealWindowFollowsTheWindowBuiltins)
{
    if (!OpenRealWindow())
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps installs xvfb and xdotool)";

    // A caption outside ASCII reaches the title bar unchanged.
    const char* caption = "Grüße \xE2\x9C\x93 テスト";
    Call("window_set_caption", {Str(caption)});
    EXPECT_EQ(Text(Call("window_get_caption", {})), caption);
    EXPECT_TRUE(PumpUntil([&] { return XTitle() == caption; })) << XTitle();

    // Sizes: none below 1, none for the current size, a real one after the countdown.
    Call("window_set_size", {Real(0), Real(300)});
    EXPECT_EQ(g_WindowDisplay.resetCountdown, 0);
    EXPECT_EQ(g_WindowDisplay.requestedWidth, -1);
    Call("window_set_size", {Real(320), Real(240)});
    EXPECT_EQ(g_WindowDisplay.resetCountdown, 0) << "the window has that size";
    Call("window_set_size", {Real(400), Real(300)});
    EXPECT_EQ(g_WindowDisplay.resetCountdown, WINDOW_RESET_FRAMES);
    EXPECT_EQ(Get("window_get_width"), 320) << "nothing changes before the countdown";
    // The size is applied through g_D3D.window, so it must be set first. TearDown clears it again.
    g_D3D.window = window;
    Graphics_ApplyWindowSize();
    EXPECT_TRUE(PumpUntil([&] { return Get("window_get_width") == 400 && Get("window_get_height") == 300; }));

    Call("window_set_position", {Real(100), Real(120)});
    EXPECT_TRUE(PumpUntil([&] { return Get("window_get_x") == 100 && Get("window_get_y") == 120; }))
        << Get("window_get_x") << ", " << Get("window_get_y");

    // An unknown cursor code is remembered and changes nothing shown.
    Call("window_set_cursor", {Real(-3)});
    // Code -3 shows the cross. It is set first so that the unknown code -20 below has a visible
    // cursor to leave unchanged.
    EXPECT_EQ(window->Cursor(), host::SystemCursor::Cross);
    Call("window_set_cursor", {Real(-20)});
    EXPECT_EQ(Get("window_get_cursor"), -20);
    EXPECT_EQ(window->Cursor(), host::SystemCursor::Cross);

    // Fullscreen is requested once; asking again does not put the switch off.
    Call("window_set_fullscreen", {Bool(true)});
    EXPECT_EQ(g_WindowDisplay.resetCountdown, WINDOW_RESET_FRAMES);
    // A value other than WINDOW_RESET_FRAMES, so a countdown started afresh by the second request
    // would be noticed.
    g_WindowDisplay.resetCountdown = 4;
    Call("window_set_fullscreen", {Bool(true)});
    EXPECT_EQ(g_WindowDisplay.resetCountdown, 4);
    EXPECT_EQ(Get("window_get_fullscreen"), 1);
    EXPECT_EQ(g_WindowDisplay.restoreWidth, 400) << "the windowed size to return to";
    g_WindowDisplay = WindowDisplay{};
}

TEST_F(WindowBuiltinsXvfb, FullscreenCoversTheScreenWithoutAFrameAndTheFrameComesBack)
{
    if (!OpenRealWindow())
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps installs xvfb and xdotool)";
    const GR_D3D_State savedDevice = g_D3D;
    const GR_DisplaySizes savedDisplay = g_Display;
    g_D3D.window = window;
    // 320 by 240 is the size OpenRealWindow creates the window with, and so the size fullscreen
    // must return to.
    g_Display = GR_DisplaySizes{};
    g_Display.maxWidth = g_Display.displayWidth = g_Display.screenWidth = g_Display.rememberedWidth = 320;
    g_Display.maxHeight = g_Display.displayHeight = g_Display.screenHeight = g_Display.rememberedHeight = 240;
    const uint32_t windowed = window->Style();

    Call("window_set_fullscreen", {Bool(true)});
    Graphics_ResetDisplay();
    EXPECT_EQ(window->Style(), host::WS_POPUP);
    // The size of the first screen alone, not of both together. The style is set by the reset
    // itself, but the new size arrives with later messages.
    EXPECT_TRUE(PumpUntil([&] { return Get("window_get_width") == 1024 && Get("window_get_height") == 768; }))
        << Get("window_get_width") << " x " << Get("window_get_height");
    Call("window_set_fullscreen", {Bool(false)});
    Graphics_ResetDisplay();
    EXPECT_EQ(window->Style(), windowed);
    EXPECT_TRUE(PumpUntil([&] { return Get("window_get_width") == 320 && Get("window_get_height") == 240; }))
        << Get("window_get_width") << " x " << Get("window_get_height");

    GR_D3D_FreeSpecialTextures();
    g_D3D = savedDevice;
    g_Display = savedDisplay;
    g_WindowDisplay = WindowDisplay{};
}

TEST_F(WindowBuiltinsXvfb, FullscreenAskedOnAndOffInOneFrameEndsAsTheLastRequest)
{
    if (!OpenRealWindow())
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps installs xvfb and xdotool)";
    const GR_D3D_State savedDevice = g_D3D;
    const GR_DisplaySizes savedDisplay = g_Display;
    g_D3D.window = window;
    g_Display = GR_DisplaySizes{};
    g_Display.maxWidth = g_Display.displayWidth = g_Display.screenWidth = g_Display.rememberedWidth = 320;
    g_Display.maxHeight = g_Display.displayHeight = g_Display.screenHeight = g_Display.rememberedHeight = 240;
    const uint32_t windowed = window->Style();
    // PumpUntil has finished with the condition when it returns, so capturing the two parameters
    // by reference is sound.
    const auto sized = [](int32_t width, int32_t height) {
        return PumpUntil([&] { return Get("window_get_width") == width && Get("window_get_height") == height; });
    };

    for (int32_t round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The width differs in each round, 300, 320, 340 and 360, so the window cannot pass with
        // the size of the round before.
        const int32_t width = 300 + 20 * round;
        for (const bool fullscreen : {true, false, true})
            Call("window_set_fullscreen", {Bool(fullscreen)});
        // Asked with the switch to fullscreen still pending. It must not shrink the fullscreen
        // window; it is the size checked once the frame is back.
        Call("window_set_size", {Real(width), Real(250)});
        EXPECT_EQ(Get("window_get_fullscreen"), 1);
        Graphics_ResetDisplay();
        EXPECT_EQ(window->Style(), host::WS_POPUP);
        EXPECT_TRUE(sized(1024, 768)) << Get("window_get_width") << " x " << Get("window_get_height");
        for (const bool fullscreen : {false, true, false})
            Call("window_set_fullscreen", {Bool(fullscreen)});
        EXPECT_EQ(Get("window_get_fullscreen"), 0);
        Graphics_ResetDisplay();
        EXPECT_EQ(window->Style(), windowed);
        EXPECT_TRUE(sized(width, 250)) << Get("window_get_width") << " x " << Get("window_get_height");
    }

    GR_D3D_FreeSpecialTextures();
    g_D3D = savedDevice;
    g_Display = savedDisplay;
    g_WindowDisplay = WindowDisplay{};
}

TEST_F(WindowBuiltinsXvfb, TheVisibleRectanglesListEveryDisplay)
{
    if (!OpenRealWindow())
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps installs xvfb and xdotool)";
    // The rectangle reaches past the first screen on three sides but ends at 700, above its bottom
    // edge at 768. The visible part is therefore 1024 by 700.
    const std::vector<double> rects = Reals(
        Call("window_get_visible_rects", {Real(-10), Real(-10), Real(5000), Real(700)}));
    ASSERT_EQ(rects.size(), 16u) << "two screens, eight values each";
    EXPECT_EQ(std::vector<double>(rects.begin(), rects.begin() + 8),
              (std::vector<double>{0, 0, 1024, 700, 0, 0, 1024, 768}));
    // Values 12 to 15 are the second screen's own left, top, right and bottom. Its size is checked
    // by differences, so the test does not depend on where the server places that screen.
    EXPECT_EQ(rects[14] - rects[12], 800);
    EXPECT_EQ(rects[15] - rects[13], 600);
    EXPECT_EQ(Get("display_get_width"), 1024) << "the display holding the window";
}

}  // namespace
