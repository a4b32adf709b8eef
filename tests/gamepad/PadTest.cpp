// The pad record's queries, constant translation and connection events.
#include "GamepadTestSupport.h"

namespace {

// Two polls of one button: the value before and after.
void Poll(GamepadDevice* pad, float before, float after)
{
    pad->buttons[0] = before;
    // With no arrays given, SetState() only moves the current values into the previous ones. The
    // new value is then written directly, which leaves before and after side by side for the edge
    // queries.
    pad->SetState(nullptr, nullptr);
    pad->buttons[0] = after;
}

// Only axis 0 is set, so the code must have index 0 in its low bits. It may add flags such as the
// inversion.
float AxisAt(GamepadDevice* pad, float deadZone, float value, int32_t code = 0)
{
    pad->axisDeadZone = deadZone;
    pad->axes[0] = value;
    return Gamepad_AxisValue(pad, code);
}

}  // namespace

using PadQueries = PadTableFixture;

TEST_F(PadQueries, PressedOnceOnCrossingTheThresholdAndHeldAtIt)
{
    GamepadDevice pad(16, 4);
    // With the threshold at its initial 0.5, going from 0.4 to 0.6 crosses it, and staying at 0.6
    // is down but no longer pressed.
    Poll(&pad, 0.4f, 0.6f);
    EXPECT_TRUE(Gamepad_ButtonPressed(&pad, 0));
    EXPECT_TRUE(Gamepad_ButtonDown(&pad, 0));
    Poll(&pad, 0.6f, 0.6f);
    EXPECT_FALSE(Gamepad_ButtonPressed(&pad, 0));
    EXPECT_TRUE(Gamepad_ButtonDown(&pad, 0));
    // A value equal to the threshold still counts as down, so there is no release until it falls
    // to 0.4.
    Poll(&pad, 0.6f, 0.5f);
    EXPECT_TRUE(Gamepad_ButtonDown(&pad, 0));
    EXPECT_FALSE(Gamepad_ButtonReleased(&pad, 0));
    Poll(&pad, 0.5f, 0.4f);
    EXPECT_TRUE(Gamepad_ButtonReleased(&pad, 0));
}

TEST_F(PadQueries, DeadZoneRescalesWhatIsBeyondIt)
{
    GamepadDevice pad(16, 4);
    // Beyond the dead zone the rest is stretched to the full range and keeps its sign: for -0.625
    // with a zone of 0.25, (0.625 - 0.25) / (1 - 0.25) = 0.5, so -0.5. With a zone of 1 that
    // divisor would be 0, yet a full deflection still gives 1 or -1 and 0.99 gives 0.
    const struct {
        float deadZone, value, expected;
    } cases[] = {
        {0.25f, 0.2f, 0.0f}, {0.25f, -0.625f, -0.5f}, {0.25f, 1.0f, 1.0f}, {0.0f, -0.3f, -0.3f},
        {1.0f, 1.0f, 1.0f},  {1.0f, -1.0f, -1.0f},    {1.0f, 0.99f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AxisAt(&pad, c.deadZone, c.value), c.expected) << c.deadZone << " " << c.value;
    EXPECT_FLOAT_EQ(AxisAt(&pad, 0.25f, -0.625f, GAMEPAD_CODE_INVERT), 0.5f);
}

TEST_F(PadQueries, AxisHalvesReadAsButtonsAndButtonsAsAxes)
{
    GamepadDevice pad(16, 4);
    pad.axes[1] = -0.8f;
    // 0x1000 makes a button query read an axis, and 0x2000 picks its negative half, so -0.8 on
    // axis 1 reads as 0.8. Without 0x2000 the positive half is read, which is 0 here.
    EXPECT_FLOAT_EQ(Gamepad_ButtonValue(&pad, 0x1000 | 0x2000 | 1), 0.8f);
    EXPECT_TRUE(Gamepad_ButtonDown(&pad, 0x1000 | 0x2000 | 1));
    EXPECT_FLOAT_EQ(Gamepad_ButtonValue(&pad, 0x1000 | 1), 0.0f);
    EXPECT_FALSE(Gamepad_ButtonDown(&pad, 0x1000 | 9));
    pad.buttons[3] = 0.75f;
    // In an axis query the same 0x1000 works the other way and reads a button. Index 16 is one
    // past the last button and gives 0.
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(&pad, 0x1000 | 3), 0.75f);
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(&pad, 0x1000 | 16), 0.0f);
}

TEST_F(PadQueries, NegativeAndOutOfRangeCodesGiveNothingEvenAtThresholdZero)
{
    GamepadDevice pad(16, 4);
    // At threshold 0 even an untouched button is down, as index 15 shows, so the false answers for
    // -1 and 16 can only come from the range check.
    pad.buttonThreshold = 0.0f;
    EXPECT_FALSE(Gamepad_ButtonDown(&pad, -1));
    EXPECT_FALSE(Gamepad_ButtonDown(&pad, 16));
    EXPECT_TRUE(Gamepad_ButtonDown(&pad, 15));
    EXPECT_EQ(Gamepad_AxisValue(&pad, -5), 0.0f);
    EXPECT_EQ(Gamepad_HatValue(&pad, 0), 0);
    // The pad starts without hats, so index 0 gave 0 above. Once resized it has one, and up (1)
    // with right (2) reads as 3.
    pad.Resize(16, 4, 1);
    pad.hats[0] = GAMEPAD_HAT_UP | GAMEPAD_HAT_RIGHT;
    EXPECT_EQ(Gamepad_HatValue(&pad, 0), 3);
    EXPECT_EQ(Gamepad_HatCount(&pad), 0) << "counts only of a connected pad";
}

TEST_F(PadQueries, ScriptConstantsFollowTheSlotsLayout)
{
    // The slot number alone decides the layout: the slots up to 3 use one and those from 4 on
    // another, so the same constant becomes button 12 or button 0.
    EXPECT_EQ(Gamepad_MapButtonConstant(0, 0x8001), 12);
    EXPECT_EQ(Gamepad_MapButtonConstant(4, 0x8001), 0);
    EXPECT_EQ(Gamepad_MapButtonConstant(3, 0x8010), 3);
    EXPECT_EQ(Gamepad_MapButtonConstant(11, 0x8010), 15);
    // An unknown constant becomes 0 in the low slots but passes through unchanged in the high
    // ones. A code that is no script constant, like 0x1003, is left alone.
    EXPECT_EQ(Gamepad_MapButtonConstant(2, 0x8020), 0);
    EXPECT_EQ(Gamepad_MapButtonConstant(5, 0x8020), 0x8020);
    EXPECT_EQ(Gamepad_MapButtonConstant(0, 0x1003), 0x1003);
    // The result is axis 1 with the inversion flag 0x8000, which is why the value of 1 set below
    // is read as -1.
    EXPECT_EQ(Gamepad_MapAxisConstant(0, 0x8012), 0x8001);
    EXPECT_EQ(Gamepad_MapAxisConstant(0, 0x8020), 0);
    EXPECT_EQ(Gamepad_MapAxisConstant(4, 0x8014), 3);
    EXPECT_EQ(Gamepad_MapAxisConstant(4, 0x8020), 0x8020);

    GamepadDevice xinput(16, 4);
    xinput.axes[1] = 1.0f;
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(&xinput, Gamepad_MapAxisConstant(0, 0x8012)), -1.0f);
    GamepadDevice dinput(128, 40);
    dinput.buttonThreshold = 0.0f;
    // The untranslated 0x8020 is far past the pad's 128 buttons, so it is not down even at
    // threshold 0.
    EXPECT_FALSE(Gamepad_ButtonDown(&dinput, Gamepad_MapButtonConstant(5, 0x8020)));
}

TEST_F(PadQueries, ADisconnectClearsWithoutAReleasedEdgeAndPostsBothEvents)
{
    GamepadDevice* pad = Place(6, 16, 4);
    pad->SetConnected(true);
    const float held[16] = {1.0f};
    pad->SetState(held, nullptr);
    // The second call puts the held button into the previous values too. Without clearing both
    // sets, the disconnect would look like a release.
    pad->SetState(held, nullptr);
    // The pad is already connected, so this posts nothing: the list below has a single discovery.
    pad->SetConnected(true);
    pad->SetConnected(false);
    EXPECT_FALSE(Gamepad_ButtonDown(pad, 0));
    EXPECT_FALSE(Gamepad_ButtonReleased(pad, 0));
    EXPECT_EQ(TakePadEvents(), (std::vector<PadEvent>{{"gamepad discovered", 6}, {"gamepad lost", 6}}));
}

TEST_F(PadQueries, RepostAnnouncesEveryConnectedPad)
{
    Place(1, 16, 4)->SetConnected(true);
    Place(3, 16, 4);
    Place(5, 128, 40)->SetConnected(true);
    // Drops the events posted by connecting, so that only the repeated ones are compared. Slot 3
    // has a pad that is not connected, and the slots between have none: neither is announced.
    TakePadEvents();
    Gamepad_RepostDiscovered();
    EXPECT_EQ(TakePadEvents(), (std::vector<PadEvent>{{"gamepad discovered", 1}, {"gamepad discovered", 5}}));
}

TEST_F(PadQueries, SetCountToTheSameCountOnlyLogs)
{
    GamepadDevice* pad = Place(1, 16, 4);
    consoles.output.Clear();
    // Place() has already made the table two slots long, so the count does not change and the pad
    // in slot 1 must survive.
    Gamepad_SetCount(2);
    EXPECT_EQ(consoles.output.Text(), "Attempting to set gamepadcount to 2\n");
    ASSERT_EQ(g_Gamepads.size(), 2u);
    EXPECT_EQ(g_Gamepads[1], pad);
    // Slots gained by growing start as null, so users of the table have to check for it.
    Gamepad_SetCount(4);
    EXPECT_EQ(g_Gamepads[3], nullptr);
}

TEST_F(PadQueries, MutatorsClampCopyAndResize)
{
    GamepadDevice pad(16, 4);
    // Each motor speed is held between 0 and 1 on its own.
    pad.SetVibration(1.5f, -0.25f);
    EXPECT_EQ(pad.vibrationLeft, 1.0f);
    EXPECT_EQ(pad.vibrationRight, 0.0f);
    const std::string longText(600, 'x');
    pad.SetDescription(longText.c_str());
    // The description is a fixed buffer that keeps 511 characters, leaving room for the
    // terminating zero. A null text changes nothing, as the next check shows.
    EXPECT_EQ(std::string(pad.description), std::string(511, 'x'));
    pad.SetDescription(nullptr);
    EXPECT_EQ(strlen(pad.description), 511u);
    pad.buttons[2] = 1.0f;
    // Only the number of axes changes here, and the buttons are resized separately from them.
    pad.Resize(16, 6);
    EXPECT_EQ(pad.buttons[2], 1.0f) << "an unchanged count keeps its values";
    EXPECT_EQ(pad.axes.size(), 6u);
    EXPECT_EQ(pad.FindOption("deadzone"), nullptr);
}
