// Script requests to the game window on an offscreen window: size changes
// wait for the display reset, the cursor constants, position and screens.
#include "Window/WindowRequests.h"
#include "Files/Run/Run_Frame.h"
#include "Lumbrix/Options.h"
#include "Platform/MemoryManager.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/TestConsole.h"

namespace {

// Calls the request functions directly, without the script layer, on an offscreen window of 320 by
// 200 opened anew for each test. Requests are checked in g_WindowDisplay, where they wait for the
// display reset, while cursor and position are read back from the window at once.
class WindowRequests : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window = OpenWindow(320, 200);
    }
    host::OffscreenWindow* window = nullptr;
};

TEST_F(WindowRequests, ASizeRequestWaitsTenFramesUnlessItChangesNothing)
{
    Window_SetSize(0, 100);
    EXPECT_EQ(g_WindowDisplay.requestedWidth, -1) << "a size below 1 changes nothing";
    EXPECT_EQ(g_WindowDisplay.resetCountdown, 0);
    Window_SetSize(320, 200);
    EXPECT_EQ(g_WindowDisplay.resetCountdown, 0) << "the window has that size already";
    Window_SetSize(400, 300);
    EXPECT_EQ(g_WindowDisplay.requestedWidth, 400);
    EXPECT_EQ(g_WindowDisplay.requestedHeight, 300);
    EXPECT_EQ(g_WindowDisplay.resetCountdown, WINDOW_RESET_FRAMES);
    // One frame before the reset, a further size must leave the countdown at 1. Starting it again
    // would let a game that asks in each step put the reset off for good.
    g_WindowDisplay.resetCountdown = 1;
    Window_SetSize(500, 300);
    EXPECT_EQ(g_WindowDisplay.resetCountdown, 1) << "a reset due next frame is not put off";
    g_WindowDisplay.resetCountdown = 0;
    // In fullscreen the size is stored but starts no reset, since the window goes on covering the
    // monitor.
    g_WindowDisplay.fullscreen = true;
    Window_SetSize(600, 300);
    EXPECT_EQ(g_WindowDisplay.requestedWidth, 600) << "stored for leaving fullscreen";
    EXPECT_EQ(g_WindowDisplay.resetCountdown, 0);
}

TEST_F(WindowRequests, CursorConstantsShowTheirSystemCursorAndOthersAreOnlyRemembered)
{
    // The last pair leaves the I-beam showing, which is what the unknown code -20 below must not
    // change.
    const std::pair<int32_t, host::SystemCursor> cases[] = {
        {-21, host::SystemCursor::Hand}, {-5, host::SystemCursor::None},     {-16, host::SystemCursor::No},
        {-2, host::SystemCursor::Arrow}, {-22, host::SystemCursor::SizeAll}, {-4, host::SystemCursor::IBeam},
    };
    for (const auto& [constant, cursor] : cases) {
        Window_SetCursor(constant);
        EXPECT_EQ(window->Cursor(), cursor) << constant;
        EXPECT_EQ(Window_GetCursor(), constant);
    }
    Window_SetCursor(-20);
    EXPECT_EQ(Window_GetCursor(), -20);
    EXPECT_EQ(window->Cursor(), host::SystemCursor::IBeam) << "no cursor change";
}

TEST_F(WindowRequests, TheCursorCodeIsNoneUntilSetAndTheGameStartSetsItByTheShowCursorOption)
{
    EXPECT_EQ(Window_GetCursor(), -1);
    const uint32_t savedFlags = g_Options.flags;
    // The option is tried off and then on, so the second round also shows that the code goes from
    // -1 back to 0 and the arrow returns.
    for (const bool show : {false, true}) {
        g_Options.flags = show ? savedFlags | OPTION_SHOW_CURSOR : savedFlags & ~OPTION_SHOW_CURSOR;
        Run_ResetFrameState();
        EXPECT_EQ(Window_GetCursor(), show ? 0 : -1) << show;
        EXPECT_EQ(window->Cursor(), show ? host::SystemCursor::Arrow : host::SystemCursor::None) << show;
    }
    g_Options.flags = savedFlags;
}

TEST_F(WindowRequests, PositionMousePositionAndColour)
{
    Window_SetPosition(100, 50);
    EXPECT_EQ(Window_GetX(), 100) << "an offscreen window has no frame";
    EXPECT_EQ(Window_GetY(), 50);
    Window_Center();
    EXPECT_EQ(Window_GetX(), (1920 - 320) / 2);
    EXPECT_EQ(Window_GetY(), (1080 - 200) / 2);
    // The position is relative to the client area: with the centred window at 800, 440 the cursor
    // lands at 810, 460 on the screen.
    Window_SetMousePosition(10, 20);
    int32_t x = 0, y = 0;
    window->GetCursorScreenPosition(&x, &y);
    EXPECT_EQ(x, Window_GetX() + 10);
    EXPECT_EQ(y, Window_GetY() + 20);
    Window_SharedFlags.focus = 0;
    Window_SetMousePosition(0, 0);
    window->GetCursorScreenPosition(&x, &y);
    EXPECT_EQ(x, Window_GetX() + 10) << "not without the focus";

    Window_SetColour(0x123456);
    // The colour is stored with the top byte set to 0xFF, and the getter returns it without that
    // byte.
    EXPECT_EQ(g_Options.windowColour, 0xFF123456u);
    EXPECT_EQ(Window_GetColour(), 0x123456u);
    EXPECT_EQ(Window_GetClientWidth(), 320);
}

TEST_F(WindowRequests, VisibleRectsGiveThePartOnTheScreen)
{
    double* rects = nullptr;
    // The result is the number of displays, with eight values for each. The left edge -100 is cut
    // to 0 and the bottom edge 1200 to 1080.
    ASSERT_EQ(Window_GetVisibleRects(-100, 1000, 200, 1200, &rects), 1);
    const double expected[8] = {0, 1000, 200, 1080, 0, 0, 1920, 1080};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rects[i], expected[i]) << i;
    // The caller owns the array and must free it before the next call puts a new one into the same
    // pointer.
    MemoryManager_Free(rects);
    // A rectangle wholly off the screen still gives an entry for the display; its visible part has
    // a right edge of 0.
    ASSERT_EQ(Window_GetVisibleRects(2000, 0, 2100, 10, &rects), 1);
    EXPECT_EQ(rects[2], 0.0) << "off the screen";
    MemoryManager_Free(rects);
}

// Uses no fixture, so no window is open. The size question must then answer 0 and log exactly one
// line.
TEST(WindowRequestsWithoutWindow, ClientSizeIsZeroAndLogged)
{
    TestConsole log{g_pDebugConsole};
    EXPECT_EQ(Window_GetClientWidth(), 0);
    EXPECT_EQ(log.Text(), "GetClientRect failed (1400)\n");
}

}  // namespace
