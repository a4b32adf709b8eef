// The game window without a display: creation from the header, closing,
// resizing, fullscreen requests and the message pump.
#include <string>
#include <thread>

#include "Window/WindowCaption.h"
#include "Window/WindowProc.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/TestConsole.h"

namespace {

// Tests drive the window in two ways: through the offscreen window's own input calls, or with raw
// messages queued by Post. Either way the game sees them only when ProcessMessages runs, so each
// test pumps before it checks.
class WindowTest : public WindowFixture {
protected:
    // Queues a message for the current window without handling it, so several can be lined up and
    // then handled in order by one pump.
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        host::PostMessage(Window_Handle(), message, wParam, lParam);
    }
};

TEST_F(WindowTest, TooLargeHeaderSizeIsCutToTheScreen)
{
    // The offscreen screen is 1920 x 1080 without decorations.
    struct Case {
        int32_t width;
        int32_t height;
        uint32_t flags;
        int32_t clientWidth;
        int32_t clientHeight;
    };
    // Flag 0x10 keeps the proportions: 3840 x 1000 is halved to fit 1920, which makes the height
    // 500, and 4000 x 4000 ends at 1080 x 1080 because the height is the tighter limit. Without it
    // each side is cut alone, so 3840 x 1000 keeps its 1000. Zero and negative sides become 1.
    const Case cases[] = {
        {3840, 1000, 0x10, 1920, 500},  {3840, 1000, 0, 1920, 1000},      {1000, 2160, 0x10, 500, 1080},
        {1000, 2160, 0, 1000, 1080},    {1000, 2160, 0x4000, 1000, 2160},  // borderless: the height is not cut
        {4000, 4000, 0x10, 1080, 1080}, {800, 600, 0x10, 800, 600},       {0, -5, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " flags " << c.flags);
        // Set before OpenWindow, because creation reads the header flags.
        g_WindowSettings.headerFlags = c.flags;
        host::Window* window = OpenWindow(c.width, c.height);
        int32_t width = 0;
        int32_t height = 0;
        window->GetClientSize(&width, &height);
        EXPECT_EQ(width, c.clientWidth);
        EXPECT_EQ(height, c.clientHeight);
        Win32_DestroyWindow(window);
    }
}

// The window is made before the game's options are read: its cursor comes
// from the header alone.
TEST_F(WindowTest, StyleCaptionAndCursorComeFromTheHeader)
{
    struct Case {
        uint32_t flags;
        uint32_t style;
        host::SystemCursor cursor;
    };
    // Adding 0x40 to 0x20 adds 0x050000 to the style, from 0xCA0000 to 0xCF0000. In the last case
    // 0x1 wins over 0x40: the window is a plain popup. The arrow comes with 0x20 alone; both cases
    // without it have no cursor.
    const Case cases[] = {
        {0x20, 0xCA0000, host::SystemCursor::Arrow},
        {0x40 | 0x20, 0xCF0000, host::SystemCursor::Arrow},
        {0x4000, host::WS_POPUP, host::SystemCursor::None},
        {0x1 | 0x40, host::WS_POPUP, host::SystemCursor::None},
    };
    g_WindowSettings.displayName = "Mask Maker";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        g_WindowSettings.headerFlags = c.flags;
        // What a pass of the restart loop before left does not carry over.
        const bool fullscreen = (c.flags & 0x1) != 0;
        // Both values start out wrong on purpose: the checks below pass only if creation itself
        // writes the fullscreen state and clears the countdown.
        g_WindowDisplay.fullscreen = !fullscreen;
        g_WindowDisplay.resetCountdown = 4;
        host::Window* window = OpenWindow();
        EXPECT_EQ(Window_GetFullscreen(), fullscreen) << "a fullscreen start is fullscreen";
        EXPECT_EQ(g_WindowDisplay.resetCountdown, 0);
        EXPECT_EQ(g_Window.style, c.style);
        EXPECT_EQ(window->Cursor(), c.cursor);
        EXPECT_STREQ(window->Title(), "Mask Maker");
        EXPECT_STREQ(Window_GetCaption(), "Mask Maker");
        EXPECT_FALSE(window->IsVisible());  // the display shows it when the first frame is ready
        Win32_DestroyWindow(window);
    }
}

TEST_F(WindowTest, CloseButtonEndsTheLoopWithTheGameEndLine)
{
    host::OffscreenWindow* window = OpenWindow();
    TestConsole output{g_pOutputConsole};
    window->InputClose();
    ProcessMessages();
    EXPECT_EQ(g_RunFlag, 0);
    EXPECT_EQ(g_QuitSeen, 1);
    EXPECT_EQ(g_ExitCode, 0);
    // The whole console output is compared, so a second end line would fail too. The 254 belongs
    // to the text only: the exit code stays 0.
    EXPECT_EQ(output.Text(), "###game_end###254\n");
    EXPECT_TRUE(host::IsWindow(window));  // closing does not destroy the window
}

TEST_F(WindowTest, AltF4ClosesLikeTheCloseButtonAndIsNoKey)
{
    host::OffscreenWindow* window = OpenWindow();
    TestConsole output{g_pOutputConsole};
    // The keyboard state needs a start and one frame before the keys arrive; the IO_Update after
    // the pump then turns the handled messages into that frame's key state.
    IO_Init();
    IO_Update();
    window->InputKey(host::VK_LMENU, true);
    window->InputKey(host::VK_F4, true);
    ProcessMessages();
    IO_Update();
    EXPECT_EQ(g_RunFlag, 0);
    EXPECT_EQ(output.Text(), "###game_end###254\n");
    // F4 is used up by the close and never reaches the key state, while the Alt pressed before it
    // does: the left Alt key reads as VK_MENU.
    EXPECT_EQ(IO_KeyDown(host::VK_F4), 0);
    EXPECT_EQ(IO_KeyDown(host::VK_MENU), 1);
}

TEST_F(WindowTest, AltEnterRequestsTheOtherFullscreenStateWhenTheOptionAllows)
{
    for (bool option : {true, false}) {
        SCOPED_TRACE(option);
        // Each pass starts from the default display state, so that the request made with the
        // option on cannot show up in the pass with it off.
        g_WindowDisplay = WindowDisplay{};
        g_Options.flags = option ? OPTION_ALT_ENTER_FULLSCREEN : 0;
        host::OffscreenWindow* window = OpenWindow();
        window->InputKey(host::VK_LMENU, true);
        window->InputKey(host::VK_RETURN, true);
        ProcessMessages();
        // The window starts windowed, so a granted request asks for fullscreen (true) and a
        // refused one leaves false, which is the option's own value in both passes.
        EXPECT_EQ(Window_GetFullscreen(), option);
        EXPECT_EQ(g_WindowDisplay.resetCountdown, option ? WINDOW_RESET_FRAMES : 0);
        window->InputKey(host::VK_RETURN, false);
        window->InputKey(host::VK_LMENU, false);
        Win32_DestroyWindow(window);
        // Destroying the window posts a quit, and the key releases may still be queued; left
        // there, they would be handled by the next pass's pump.
        host::MessageQueue_Clear();
    }
}

TEST_F(WindowTest, DraggingTheFrameStartsOneResetWhenTheDragEnds)
{
    host::OffscreenWindow* window = OpenWindow(640, 480);
    // From here to WM_EXITSIZEMOVE the window counts as being dragged, and the two sizes that
    // follow must not start a reset.
    Post(host::WM_SIZING, 0, 0);
    Post(host::WM_SIZE, host::SIZE_RESTORED, host::MakeLParam(700, 500));
    Post(host::WM_SIZE, host::SIZE_RESTORED, host::MakeLParam(720, 510));
    ProcessMessages();
    EXPECT_EQ(g_WindowDisplay.resetCountdown, 0);
    // Gives the window itself the size the last message announced, so that both agree on 720 x 510
    // when the drag ends.
    window->Resize(720, 510);
    Post(host::WM_EXITSIZEMOVE, 0, 0);
    ProcessMessages();
    EXPECT_TRUE(g_WindowDisplay.resized);
    EXPECT_EQ(g_WindowDisplay.resetCountdown, WINDOW_RESET_FRAMES);
    EXPECT_EQ(g_WindowDisplay.requestedWidth, 720);
    EXPECT_EQ(g_WindowDisplay.requestedHeight, 510);
    EXPECT_FALSE(g_Window.inSizing);
}

// A size that comes while a reset counts down is the one the reset takes,
// unless the window is still fullscreen: sizes that follow one another are
// a window manager's drag.
TEST_F(WindowTest, SizeMessagesStartAResetOnlyWhenNoneIsCountingAndTheLatestIsTaken)
{
    host::OffscreenWindow* window = OpenWindow(640, 480);
    window->Resize(800, 600);
    ProcessMessages();
    // With the count set to 4, a size that restarted the reset would change it. The next one must
    // replace only the requested size, with 900 x 700, and leave the 4 alone.
    g_WindowDisplay.resetCountdown = 4;
    window->Resize(900, 700);
    ProcessMessages();
    EXPECT_EQ(g_WindowDisplay.resetCountdown, 4);
    EXPECT_EQ(g_WindowDisplay.requestedWidth, 900);
    EXPECT_EQ(g_WindowDisplay.requestedHeight, 700);
    // While this flag says fullscreen, 1000 x 750 is dropped and the request stays at 900 wide.
    Window_SharedFlags.fullscreen = 1;
    window->Resize(1000, 750);
    ProcessMessages();
    EXPECT_EQ(g_WindowDisplay.requestedWidth, 900);
    Window_SharedFlags.fullscreen = 0;

    g_WindowDisplay.resetCountdown = 0;
    // A maximized size with one side zero, here 0 x 700, requests -1 for both sides and not just
    // for the empty one.
    Post(host::WM_SIZE, host::SIZE_MAXIMIZED, host::MakeLParam(0, 700));
    ProcessMessages();
    EXPECT_EQ(g_WindowDisplay.requestedWidth, -1);
    EXPECT_EQ(g_WindowDisplay.requestedHeight, -1);

    g_WindowDisplay.resetCountdown = 0;
    // The count was cleared first, so a zero here shows that minimizing starts no reset.
    Post(host::WM_SIZE, host::SIZE_MINIMIZED, 0);
    ProcessMessages();
    EXPECT_EQ(g_WindowDisplay.resetCountdown, 0);
}

TEST_F(WindowTest, FirstSizeAfterAFullscreenChangeOnlyRecordsIt)
{
    OpenWindow();
    // The state changes twice, on and then off, and each change is followed by one size. Neither
    // may start a reset; 650 x 490 comes without a change before it and does.
    g_WindowDisplay.fullscreen = true;
    Post(host::WM_SIZE, host::SIZE_RESTORED, host::MakeLParam(1920, 1080));
    ProcessMessages();
    g_WindowDisplay.fullscreen = false;
    Post(host::WM_SIZE, host::SIZE_RESTORED, host::MakeLParam(640, 480));
    ProcessMessages();
    EXPECT_EQ(g_WindowDisplay.resetCountdown, 0);
    Post(host::WM_SIZE, host::SIZE_RESTORED, host::MakeLParam(650, 490));
    ProcessMessages();
    EXPECT_EQ(g_WindowDisplay.resetCountdown, WINDOW_RESET_FRAMES);
}

TEST_F(WindowTest, SizeLimitsHoldWhileTheUserResizes)
{
    host::OffscreenWindow* window = OpenWindow(640, 480);
    g_Window.minWidth = 400;
    g_Window.maxHeight = 500;
    // One side breaks each limit: 300 is raised to the minimum 400 and 900 is cut to the maximum
    // 500. The size is read without a pump, so the limits must already hold when Resize returns.
    window->Resize(300, 900);
    int32_t width = 0;
    int32_t height = 0;
    window->GetClientSize(&width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 500);
}

TEST_F(WindowTest, DestroyPostsQuitAndClearsTheSharedWord)
{
    OpenWindow();
    // Any word other than zero will do; it only makes the clearing visible.
    Window_SharedFlags.word = 0x1234;
    Win32_DestroyWindow(Window_Handle());
    EXPECT_EQ(Window_Handle(), nullptr);
    EXPECT_TRUE(g_Window.destroyed);
    EXPECT_EQ(Window_SharedFlags.word, 0u);
    // The quit waits in the queue although the window is already gone, so it is seen only after a
    // pump.
    ProcessMessages();
    EXPECT_EQ(g_QuitSeen, 1);
}

TEST_F(WindowTest, PostQuitEndsTheLoopAndLeavesLaterMessagesQueued)
{
    host::OffscreenWindow* window = OpenWindow();
    IO_Init();
    IO_Update();
    // The quit is queued ahead of the text. The first pump stops at it, and the second one
    // delivers the "a" that stayed behind.
    Win32_PostQuit();
    window->InputText("a");
    ProcessMessages();
    EXPECT_EQ(g_RunFlag, 0);
    ProcessMessages();
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "a");
}

TEST_F(WindowTest, OnlyTheMainThreadPumps)
{
    host::OffscreenWindow* window = OpenWindow();
    IO_Init();
    IO_Update();
    window->InputText("x");
    // The call on the other thread must return without taking the message. The join keeps the two
    // threads from running the pump or the input state at the same time.
    std::thread other([] { ProcessMessages(); });
    other.join();
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    ProcessMessages();
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "x");
}

TEST_F(WindowTest, BringToFrontShowsAndFocusesTheWindow)
{
    host::OffscreenWindow* window = OpenWindow();
    // Cleared so that the 1 checked below can only come from the focus message handled in the
    // pump.
    Window_SharedFlags.focus = 0;
    Win32_BringWindowToFront();
    ProcessMessages();
    EXPECT_TRUE(window->IsVisible());
    EXPECT_FALSE(window->IsTopmost());
    EXPECT_TRUE(window->HasFocus());
    EXPECT_EQ(Window_SharedFlags.focus, 1);
}

TEST_F(WindowTest, WheelWithoutDeltaIsNotHandled)
{
    host::Window* window = OpenWindow();
    // The wheel's delta is in the upper 16 bits of wParam. A zero delta returns 1, not handled;
    // 120 shifted into place returns 0, handled.
    EXPECT_EQ(WndProc(window, host::WM_MOUSEWHEEL, 0, 0), 1);
    EXPECT_EQ(WndProc(window, host::WM_MOUSEWHEEL, uintptr_t(120) << 16, 0), 0);
}

TEST_F(WindowTest, SetCursorOverTheClientFollowsTheShowCursorOption)
{
    g_WindowSettings.headerFlags = 0x20;
    host::OffscreenWindow* window = OpenWindow();
    g_Options.flags = 0;
    // The window was made with the arrow from header flag 0x20. The move makes it choose again,
    // now from the options, so a changed option shows at the next mouse move without a new window.
    window->InputMouseMove(5, 5);
    ProcessMessages();
    EXPECT_EQ(window->Cursor(), host::SystemCursor::None);
    g_Options.flags = OPTION_SHOW_CURSOR;
    window->InputMouseMove(6, 6);
    ProcessMessages();
    EXPECT_EQ(window->Cursor(), host::SystemCursor::Arrow);
}

TEST_F(WindowTest, ADisplayThatRefusesGivesAnOffscreenWindowAndSaysWhy)
{
    ScopedEnvironment environment;
    // Points SDL2 at a display number with no server behind it, and rules out Wayland, so that
    // opening the real window has to fail.
    environment.Set("DISPLAY", ":65000");
    environment.Set("WAYLAND_DISPLAY", nullptr);
    environment.Set("SDL_VIDEODRIVER", "x11");
    TestConsole errors{g_pErrorConsole};
    // The real window must be tried first; the offscreen one is then the fallback and still has
    // the requested 320 x 200.
    g_WindowSettings.offscreen = false;
    host::Window* window = OpenWindow(320, 200);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsOffscreen());
    EXPECT_NE(errors.Text().find("The display refused the window ("), std::string::npos) << errors.Text();
    int32_t width = 0;
    int32_t height = 0;
    window->GetClientSize(&width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
}

}  // namespace
