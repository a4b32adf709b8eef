// Mouse buttons, position and wheel between frames.
#include <vector>

#include "tests/support/InputTestSupport.h"

namespace {

class MouseTest : public InputFixture { };

TEST_F(MouseTest, ButtonFlagsPerFrame)
{
    struct ButtonFrame {
        const char* messages;  // 'D' left button down, 'U' up
        uint8_t held;
        uint8_t pressed;
        uint8_t released;
        // The held button's number, or 0 after a release; the last button, checked after the
        // frames, stays 1 through it.
        int32_t button;
    };
    struct Case {
        const char* name;
        std::vector<ButtonFrame> frames;
    };
    // Nothing is reset between these cases. The third leaves the button down, and the fourth still
    // reads pressed 1 because its messages contain an up followed by a down.
    const Case cases[] = {
        {"held across frames", {{"D", 1, 1, 0, 1}, {"", 1, 0, 0, 1}, {"U", 0, 0, 1, 0}, {"", 0, 0, 0, 0}}},
        {"click between two frames", {{"DU", 0, 1, 1, 0}, {"", 0, 0, 0, 0}}},
        {"released and pressed again between frames", {{"D", 1, 1, 0, 1}, {"UD", 1, 1, 1, 1}, {"", 1, 0, 0, 1}}},
        {"two clicks between two frames", {{"DUDU", 0, 1, 1, 0}, {"", 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const ButtonFrame& f : c.frames) {
            for (const char* m = f.messages; *m; ++m)
                window->InputMouseButton(1, *m == 'D', 10, 20);
            Frame();
            EXPECT_EQ(IO_MouseButtonDown(1, 0), f.held);
            EXPECT_EQ(IO_MouseButtonPressed(1, 0), f.pressed);
            EXPECT_EQ(IO_MouseButtonReleased(1, 0), f.released);
            EXPECT_EQ(IO_GetMouseButton(0), f.button);
        }
        EXPECT_EQ(IO_GetMouseLastButton(0), 1);
    }
}

TEST_F(MouseTest, PositionAndTheMouseTouchPoint)
{
    window->InputMouseMove(100, -5);
    window->InputMouseButton(1, true, 100, -5);
    // The frame's steps run one by one, in this order, because IO_Update uses up the touch flags:
    // 0x80000003 can be read only between the snapshot and the update, while x and y outlive it.
    ProcessMessages();
    IO_CopyTouchSnapshot();
    EXPECT_EQ(g_IOTouchFrame[0].flags, 0x80000003u);
    IO_Update();
    EXPECT_EQ(g_IOFrame.deviceX[0], 100);
    EXPECT_EQ(g_IOFrame.deviceY[0], -5);
    EXPECT_EQ(g_IOFrame.mouseX, 100);
    EXPECT_EQ(g_IOTouchFrame[0].flags, 0u) << "the virtual keys use each touch once";
    EXPECT_EQ(g_IOTouchFrame[0].x, 100);
    EXPECT_EQ(g_IOTouchFrame[0].y, -5);

    window->InputMouseButton(1, false, 30, 40);
    ProcessMessages();
    IO_CopyTouchSnapshot();
    IO_Update();
    EXPECT_EQ(g_IOTouchFrame[0].flags, 0u);
    // The frame's position comes from the last move, not from the button message.
    EXPECT_EQ(g_IOTouchFrame[0].x, 100);
}

TEST_F(MouseTest, CaptureLastsUntilTheLastButtonIsReleased)
{
    window->InputMouseButton(1, true, 0, 0);
    window->InputMouseButton(2, true, 0, 0);
    Frame();
    EXPECT_TRUE(window->HasCapture());
    // Button 2 is still down, so the capture stays; it goes with the second release, and the count
    // is back at 0.
    window->InputMouseButton(1, false, 0, 0);
    Frame();
    EXPECT_TRUE(window->HasCapture());
    EXPECT_EQ(IO_MouseButtonDown(2, 0), 1);
    EXPECT_EQ(IO_GetMouseButton(0), 0);  // any release clears the held button
    window->InputMouseButton(2, false, 0, 0);
    Frame();
    EXPECT_FALSE(window->HasCapture());
    EXPECT_EQ(g_Window.captureCount, 0);
}

TEST_F(MouseTest, ExtraButtonsAreFourAndFive)
{
    window->InputMouseButton(4, true, 0, 0);
    window->InputMouseButton(5, true, 0, 0);
    Frame();
    EXPECT_EQ(IO_MouseButtonPressed(4, 0), 1);
    EXPECT_EQ(IO_MouseButtonPressed(5, 0), 1);
    // Both presses land in one frame; the later one, 5, is the last button.
    EXPECT_EQ(IO_GetMouseLastButton(0), 5);
}

TEST_F(MouseTest, ThreeWheelNotchesGiveOneFrameOfWheelUp)
{
    // The flag does not count notches: three steps up in one frame still read 1, and the next
    // frame without a wheel message reads 0.
    for (int i = 0; i < 3; ++i)
        window->InputWheel(host::WHEEL_DELTA);
    Frame();
    EXPECT_EQ(IO_WheelUp(0), 1);
    EXPECT_EQ(IO_WheelDown(0), 0);
    Frame();
    EXPECT_EQ(IO_WheelUp(0), 0);
    window->InputWheel(-host::WHEEL_DELTA);
    Frame();
    EXPECT_EQ(IO_WheelDown(0), 1);
}

TEST_F(MouseTest, ButtonSettersTakeOnlyButtonsOneToFive)
{
    IO_SetMouseButton(3, 0);
    EXPECT_EQ(IO_GetMouseButton(0), 3);
    // Button 0 is refused, so the setter cannot be used to clear: 3 stays.
    IO_SetMouseButton(0, 0);
    EXPECT_EQ(IO_GetMouseButton(0), 3);
    // 6 is refused as well, and the 0 shows that setting the held button to 3 left the last button
    // alone.
    IO_SetMouseLastButton(6, 0);
    EXPECT_EQ(IO_GetMouseLastButton(0), 0);
    IO_SetMouseLastButton(2, 9);
    EXPECT_EQ(IO_GetMouseLastButton(9), 2);
}

TEST_F(MouseTest, FocusLossClearsKeysAndButtonsButKeepsTheString)
{
    window->InputText("hi");
    Key('A', true);
    window->InputMouseButton(1, true, 5, 5);
    Frame();
    // Stops the test here if nothing was held, since the zeros below would then prove nothing.
    ASSERT_EQ(IO_KeyDown('A'), 1);
    ASSERT_EQ(IO_MouseButtonDown(1, 0), 1);

    window->InputActivate(false);
    Frame();
    EXPECT_EQ(IO_KeyDown('A'), 0);
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
    // A plain release keeps the last key; losing focus clears it too.
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_EQ(IO_MouseButtonDown(1, 0), 0);
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    EXPECT_STREQ(IO_GetKeyboardString(), "hi");
    EXPECT_EQ(Window_SharedFlags.focus, 0);

    window->InputActivate(true);
    Frame();
    EXPECT_EQ(Window_SharedFlags.focus, 1);
}

TEST_F(MouseTest, ClearEmptiesDeviceZeroOnly)
{
    // Set on device 3, this value must outlive both the frame and IO_Clear.
    IO_SetMouseButton(2, 3);
    window->InputText("abc");
    window->InputMouseButton(1, true, 0, 0);
    Frame();
    IO_Clear();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_MouseButtonDown(1, 0), 0);
    EXPECT_EQ(IO_GetMouseButton(3), 2);
    // Button 1 was never released, so a message side that still held it would copy it back in this
    // frame.
    Frame();
    EXPECT_EQ(IO_MouseButtonDown(1, 0), 0);  // the message side was cleared too
}

}  // namespace
