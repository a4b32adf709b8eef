// The legacy joysticks' directions and buttons as mouse events.
#include "Files/Input/Joystick.h"
#include "Files/Run/IO_Events.h"
#include "Lumbrix/CommandLine.h"
#include "VirtualPads.h"
#include "host/input/Input.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

// Runs a small game whose one instance logs the joystick events it receives, and lets each test
// move a virtual stick between polls. The joystick state and the command line flag are globals, so
// both are put back before and after every test.
class JoystickEventsTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        g_Joystick = JoystickState{};
        g_CommandLine.noDirectInput = false;
        XInput_Load();
    }
    void TearDown() override
    {
        g_Joystick = JoystickState{};
        g_CommandLine.noDirectInput = false;
        InstancesTest::TearDown();
        // The stick is let go last, so it stays plugged in until the game of the base fixture is
        // gone.
        stick.reset();
    }

    // Mouse events 16 to 19 are the four directions of the first joystick, 21 and 23 its buttons 1
    // and 3, and 31 is left on the second. Each is logged as its label and the instance id, such
    // as "left:100001".
    void StartJoystickGame()
    {
        Start({ObjectNamed("sticks",
                           {Log(EVENT_MOUSE, 16, "left"), Log(EVENT_MOUSE, 17, "right"), Log(EVENT_MOUSE, 18, "up"),
                            Log(EVENT_MOUSE, 19, "down"), Log(EVENT_MOUSE, 21, "button1"),
                            Log(EVENT_MOUSE, 23, "button3"), Log(EVENT_MOUSE, 31, "left2")})},
              {RoomWith({Placed(0, 100001)})});
    }

    // One frame of input. The log is emptied first so that only this frame's events are returned,
    // and the host's input is updated before the poll so that the poll sees what the test has just
    // set.
    std::vector<std::string> Poll()
    {
        g_TestEvents.log.clear();
        host::Input_Update();
        Joystick_Poll();
        return g_TestEvents.log;
    }

    std::optional<VirtualPad> stick;
};

using Events = std::vector<std::string>;

TEST_F(JoystickEventsTest, DirectionsOverTheThresholdsAndHeldButtonsRepeatEveryFrame)
{
    stick.emplace(VirtualPad::Raw(0x0300, 8, 2, 0));
    StartJoystickGame();
    EXPECT_EQ(Poll(), Events{}) << "centred";
    stick->Axis(0, -32768);
    stick->Axis(1, -32768);
    EXPECT_EQ(Poll(), (Events{"left:100001", "up:100001"}));
    stick->Axis(0, 32767);
    // Positions are counted from 0 at the far left or top, so 11535 + 32768 = 44303.
    stick->Axis(1, 11535);  // 44303: just over the threshold of down
    EXPECT_EQ(Poll(), (Events{"right:100001", "down:100001"}));
    stick->Axis(0, 0);
    stick->Axis(1, 0);
    // Buttons count from 0 on the pad but from 1 in the events: index 2 raises button3.
    stick->Button(2, true);
    EXPECT_EQ(Poll(), (Events{"button3:100001"}));
    EXPECT_EQ(Poll(), (Events{"button3:100001"}));
    EXPECT_EQ(g_Joystick.presence, JOYSTICK_PRESENT_1);
}

TEST_F(JoystickEventsTest, AGameWithoutJoystickEventsNeverLooksAtTheJoysticks)
{
    stick.emplace(VirtualPad::Raw(0x0301, 8, 2, 0));
    // Event 4 is a mouse event but not a joystick one, so the first poll settles that this game
    // needs no joysticks, and even a later enumeration leaves them untested.
    Start({ObjectNamed("none", {Log(EVENT_MOUSE, 4, "pressed")})}, {RoomWith({Placed(0, 100001)})});
    stick->Axis(0, -32768);
    EXPECT_EQ(Poll(), Events{});
    EXPECT_TRUE(g_Joystick.decided);
    EXPECT_EQ(g_Joystick.presence, JOYSTICK_RETEST) << "presence is never tested";
    Joystick_Enumerate();
    EXPECT_EQ(g_Joystick.presence, JOYSTICK_RETEST);
}

TEST_F(JoystickEventsTest, NoDirectInputRaisesNothing)
{
    stick.emplace(VirtualPad::Raw(0x0302, 8, 2, 0));
    StartJoystickGame();
    g_CommandLine.noDirectInput = true;
    stick->Axis(0, -32768);
    EXPECT_EQ(Poll(), Events{});
    // The flag stops the poll before it works out whether the game uses joysticks, so that
    // question stays open.
    EXPECT_FALSE(g_Joystick.decided);
}

TEST_F(JoystickEventsTest, AJoystickPluggedInLaterIsFoundAtTheNextDeviceChange)
{
    StartJoystickGame();
    EXPECT_EQ(Poll(), Events{});
    stick.emplace(VirtualPad::Raw(0x0303, 8, 2, 0));
    stick->Axis(0, -32768);
    // The stick is already plugged in and pushed left, but the earlier finding that there is none
    // holds until Joystick_Enumerate().
    EXPECT_EQ(Poll(), Events{});
    Joystick_Enumerate();
    EXPECT_EQ(Poll(), (Events{"left:100001"}));
}

}  // namespace
