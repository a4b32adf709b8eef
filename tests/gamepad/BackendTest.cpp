// The XInput and DirectInput back ends on SDL2's virtual joysticks.
#include <cstdlib>

#include "Files/Input/GamepadMapping.h"
#include "VirtualPads.h"

namespace {

// Slots 0 to 3 belong to XInput pads and slots 4 to 11 to DirectInput pads; the tests below rely
// on this split.
GamepadDevice* Slot(int32_t slot)
{
    return Gamepad_Get(slot);
}

// Walks the whole table, whatever its size, so the result is in rising slot order and can be
// compared with a plain list.
std::vector<int32_t> ConnectedSlots()
{
    std::vector<int32_t> slots;
    for (int32_t slot = 0; slot < int32_t(g_Gamepads.size()); ++slot) {
        if (g_Gamepads[size_t(slot)]->connected)
            slots.push_back(slot);
    }
    return slots;
}

}  // namespace

TEST_F(BackendFixture, TheTableHasFourXInputAndEightDirectInputSlots)
{
    OpenWindow();
    // Four plus eight slots make 12, so 11 is the last valid index; the assertion guards the reads
    // that follow.
    ASSERT_EQ(g_Gamepads.size(), 12u);
    EXPECT_EQ(Slot(0)->buttonCount, 16);
    EXPECT_EQ(Slot(0)->axisCount, 4);
    // These are the counts of an empty slot. Once a pad is in it they follow the device, as the 20
    // buttons and 4 axes in a later test show.
    EXPECT_EQ(Slot(4)->buttonCount, 128);
    EXPECT_EQ(Slot(11)->axisCount, 40);
    EXPECT_TRUE(ConnectedSlots().empty());
}

TEST_F(BackendFixture, WithoutDirectInputOnlyTheXInputSlotsExist)
{
    g_WindowSettings.noDirectInput = true;
    // A pad is attached on purpose, so the empty result shows that it was ignored and not that
    // there was nothing to find.
    Attach(VirtualPad::Raw(0x0101));
    OpenWindow();
    Frame();
    EXPECT_EQ(g_Gamepads.size(), 4u);
    EXPECT_TRUE(ConnectedSlots().empty());
}

TEST_F(BackendFixture, AnXInputPadIsAnnouncedLostAndFoundAgainAtADeviceChange)
{
    VirtualPad& pad = Attach(VirtualPad::XInputClass());
    OpenWindow();
    // TakePadEvents also empties the list, so each later check sees only what happened since the
    // one before.
    EXPECT_EQ(TakePadEvents(), (std::vector<PadEvent>{{"gamepad discovered", 0}}));
    EXPECT_STREQ(Slot(0)->description, "XInput STANDARD GAMEPAD");
    EXPECT_EQ(Slot(0)->guid, "") << "XInput pads have no GUID";

    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    Frame();
    // A fully pulled trigger reads 255/256, about 0.996, and not 1, while a stick pushed to its
    // end reads exactly -1.
    EXPECT_FLOAT_EQ(Slot(0)->buttons[11], 255.0f / 256.0f);
    EXPECT_FLOAT_EQ(Slot(0)->buttons[10], 0.0f);
    EXPECT_FLOAT_EQ(Slot(0)->axes[0], -1.0f);
    EXPECT_TRUE(Gamepad_ButtonDown(Slot(0), Gamepad_MapButtonConstant(0, 0x8001)));
    EXPECT_TRUE(Gamepad_ButtonDown(Slot(0), Gamepad_MapButtonConstant(0, 0x800F)));

    pads.front().Detach();
    // Gamepad_Update only polls, whereas Frame also lets the device change through. The loss is
    // therefore found by the poll itself.
    Gamepad_Update();
    EXPECT_EQ(TakePadEvents(), (std::vector<PadEvent>{{"gamepad lost", 0}}));
    // Losing the pad resets its inputs, so a trigger held at that moment does not stay pulled.
    EXPECT_EQ(Slot(0)->buttons[11], 0.0f);
    EXPECT_EQ(Slot(0)->axes[0], 0.0f);
    EXPECT_STREQ(Slot(0)->description, "");

    // This destroys the first pad, so the reference taken at the top must not be used from here
    // on.
    pads.clear();
    Attach(VirtualPad::XInputClass());
    Gamepad_Update();
    EXPECT_FALSE(Slot(0)->connected) << "a lost XInput pad is not polled";
    Frame();
    EXPECT_TRUE(Slot(0)->connected) << "the device change scans again";
    EXPECT_EQ(TakePadEvents(), (std::vector<PadEvent>{{"gamepad discovered", 0}}));
}

// A fifth pad waits for a slot; when slot 0's pad goes, that slot is lost and
// found again with the fifth pad in it, which is then the one read there.
TEST_F(BackendFixture, AFifthPadTakesAFreedSlotLostThenDiscovered)
{
    // One pad more than the four XInput slots, so the last one attached is left without a slot.
    for (int i = 0; i < 5; ++i)
        Attach(VirtualPad::XInputClass());
    OpenWindow();
    EXPECT_EQ(TakePadEvents(),
              (std::vector<PadEvent>{{"gamepad discovered", 0},
                                     {"gamepad discovered", 1},
                                     {"gamepad discovered", 2},
                                     {"gamepad discovered", 3}}));
    pads.front().Detach();
    Frame();
    EXPECT_EQ(TakePadEvents(), (std::vector<PadEvent>{{"gamepad lost", 0}, {"gamepad discovered", 0}}));
    EXPECT_TRUE(Slot(0)->connected);
    // The back of the list is the fifth pad, so seeing its button in slot 0 proves which device is
    // read there.
    pads.back().Button(SDL_CONTROLLER_BUTTON_A, true);
    Frame();
    EXPECT_TRUE(Gamepad_ButtonDown(Slot(0), Gamepad_MapButtonConstant(0, 0x8001)));
    EXPECT_TRUE(Gamepad_ButtonPressed(Slot(0), Gamepad_MapButtonConstant(0, 0x8001)));
    // The press must show up in slot 0 alone; the pads in slots 1 to 3 keep their places.
    for (int32_t slot = 1; slot < 4; ++slot)
        EXPECT_FALSE(Gamepad_ButtonDown(Slot(slot), Gamepad_MapButtonConstant(slot, 0x8001)));
    // Further frames with no change must post nothing, so the swap is reported once and not again
    // at each poll.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(TakePadEvents().empty());
}

// The same when the frame's poll sees the change before any device message.
TEST_F(BackendFixture, APollThatFindsAnotherPadInItsSlotPostsLostThenDiscovered)
{
    for (int i = 0; i < 5; ++i)
        Attach(VirtualPad::XInputClass());
    OpenWindow();
    // Drops the four discovery events from opening the window, so the last check sees only the
    // swap.
    TakePadEvents();
    pads.front().Detach();
    Gamepad_Update();
    EXPECT_EQ(TakePadEvents(), (std::vector<PadEvent>{{"gamepad lost", 0}, {"gamepad discovered", 0}}));
}

TEST_F(BackendFixture, XInputPadsArePolledOnlyWhileTheGameWindowIsActive)
{
    VirtualPad& pad = Attach(VirtualPad::XInputClass());
    OpenWindow();
    // The window goes inactive before the press, so the slot can only learn of the button through
    // a poll made while inactive.
    Window_Handle()->InputActivate(false);
    pad.Button(SDL_CONTROLLER_BUTTON_B, true);
    Frame();
    // 13 is the button's index in the slot itself, so no constant is mapped here.
    EXPECT_FALSE(Gamepad_ButtonDown(Slot(0), 13));
    Window_Handle()->InputActivate(true);
    // The button is still held, so the first poll after activation picks it up without a new
    // press.
    Frame();
    EXPECT_TRUE(Gamepad_ButtonDown(Slot(0), 13));
}

TEST_F(BackendFixture, VibrationReachesTheMotorsWithTheNextPoll)
{
    Attach(VirtualPad::XInputClass());
    OpenWindow();
    Frame();
    // This only sets the wanted strength; the following Frame carries it to the motors.
    Slot(0)->SetVibration(1.0f, 0.5f);
    Frame();
    EXPECT_EQ(RumbleSeen::low, 65535);
    // Half of 65535 is 32767.5, and the fraction is cut off, not rounded up.
    EXPECT_EQ(RumbleSeen::high, 32767);
}

TEST_F(BackendFixture, AnUnmappedDirectInputPadKeepsItsRawOrderAndHats)
{
    // The last three arguments give 20 buttons, 4 axes and 1 hat, which the counts below read
    // back.
    VirtualPad& pad = Attach(VirtualPad::Raw(0x0102, 20, 4, 1));
    OpenWindow();
    EXPECT_TRUE(TakePadEvents().empty()) << "DirectInput pads are announced at their first poll";
    EXPECT_EQ(Slot(4)->guid, pad.ProductGuid());
    EXPECT_STREQ(Slot(4)->description, "Virtual Raw Pad");
    pad.Button(3, true);
    pad.Hat(0, SDL_HAT_RIGHTUP);
    pad.Axis(1, -32768);
    Frame();
    EXPECT_EQ(TakePadEvents(), (std::vector<PadEvent>{{"gamepad discovered", 4}}));
    EXPECT_EQ(Gamepad_ButtonCount(Slot(4)), 20);
    EXPECT_EQ(Gamepad_AxisCount(Slot(4)), 4);
    EXPECT_EQ(Gamepad_HatCount(Slot(4)), 1);
    EXPECT_TRUE(Gamepad_ButtonDown(Slot(4), 3));
    // With no mapping the raw order stands, so the constant 0x8004 reads as down while raw button
    // 3 is the only one pressed.
    EXPECT_TRUE(Gamepad_ButtonDown(Slot(4), Gamepad_MapButtonConstant(4, 0x8004)));
    // A diagonal is reported as two direction bits set together.
    EXPECT_EQ(Gamepad_HatValue(Slot(4), 0), GAMEPAD_HAT_UP | GAMEPAD_HAT_RIGHT);
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(Slot(4), 1), -1.0f) << "clamped to -1";
}

TEST_F(BackendFixture, AMappedDirectInputPadReportsTheStandardLayoutThenUnusedRawInputs)
{
    VirtualPad& pad = Attach(VirtualPad::Raw(0x0103, 20, 4, 1));
    // The line is a GUID, a name and pairs of standard input and raw source: b2 is raw button 2,
    // a2 raw axis 2, and h0.1 is hat 0 with bit 1, its up direction.
    const std::string line = pad.ProductGuid() +
        ",Mapped Pad,a:b2,b:b3,back:b5,dpup:h0.1,dpdown:h0.4,leftx:a2,lefty:a3,";
    // The variable is set only around the call that reads it, so it does not leak into other
    // tests. The mapping has to be known before the window opens the pad.
    setenv("SDL_GAMECONTROLLERCONFIG", line.c_str(), 1);
    GamepadMapping_AddStartupSources();
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    OpenWindow();
    EXPECT_STREQ(Slot(4)->description, "Mapped Pad");
    pad.Button(2, true);
    pad.Button(5, true);
    pad.Button(4, true);
    pad.Hat(0, SDL_HAT_UP);
    pad.Axis(0, 32767);
    pad.Axis(2, -32768);
    Frame();
    GamepadDevice* p = Slot(4);
    // The 17 standard buttons come first, then the raw ones no binding uses: 20 less raw 2, 3 and
    // 5 leaves 17. In the same way the 4 raw axes less 2 and 3 leave 2.
    ASSERT_EQ(p->buttonCount, 17 + 17);
    ASSERT_EQ(p->axisCount, 4 + 2);
    EXPECT_EQ(p->buttons[0], 1.0f) << "a";
    EXPECT_EQ(p->buttons[12], 1.0f) << "dpup from the hat";
    EXPECT_EQ(p->buttons[13], 0.0f);
    EXPECT_EQ(p->buttons[16], 1.0f) << "back";
    EXPECT_EQ(p->buttons[8], 0.0f) << "guide is unbound";
    // The unused raw buttons run 0, 1, 4, 6 and so on, so raw 4 is the third of them, at index 19.
    EXPECT_EQ(p->buttons[17 + 2], 1.0f) << "raw 4 after raw 0 and 1";
    EXPECT_FLOAT_EQ(p->axes[0], -1.0f) << "leftx from raw axis 2";
    EXPECT_FLOAT_EQ(p->axes[4], 1.0f) << "raw axis 0 after the four";
    EXPECT_EQ(p->hatCount, 0) << "hats are not updated";
}

TEST_F(BackendFixture, ANinthPadHasNoSlotAndRescansHandOutTheLastFreedSlot)
{
    // Each pad gets its own product number, 0x0200 to 0x0207, so that their GUIDs differ and a
    // slot's pad can be told by it.
    for (uint16_t i = 0; i < 8; ++i)
        Attach(VirtualPad::Raw(uint16_t(0x0200 + i), 4, 2, 0));
    OpenWindow();
    Frame();
    EXPECT_EQ(ConnectedSlots(), (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11}));
    VirtualPad& ninth = Attach(VirtualPad::Raw(0x0208, 4, 2, 0));
    Frame();
    ninth.Button(1, true);
    Frame();
    // The ninth pad's button must not show in any of the eight slots, which are all taken.
    for (int32_t slot = 4; slot < 12; ++slot)
        EXPECT_FALSE(Gamepad_ButtonDown(Slot(slot), 1)) << slot;

    // Entry i belongs to slot 4 + i, so slot 6 is entry 2 and slot 9 is entry 5. Pads are looked
    // up by GUID because their order in the list need not be the slot order.
    std::vector<std::string> guids;
    for (int32_t slot = 4; slot < 12; ++slot)
        guids.push_back(Slot(slot)->guid);
    // Unplug the pads in slots 6 and then 9.
    const std::string inSix = guids[2];
    const std::string inNine = guids[5];
    TakePadEvents();
    for (const char* which : {inSix.c_str(), inNine.c_str()}) {
        for (auto it = pads.begin(); it != pads.end(); ++it) {
            if (it->ProductGuid() == which) {
                pads.erase(it);
                // Erasing invalidates the iterator, so the loop has to end here.
                break;
            }
        }
        // A frame after each removal makes slot 6 free first and slot 9 last, and the rest of the
        // test depends on that order.
        Frame();
    }
    EXPECT_EQ(TakePadEvents(), (std::vector<PadEvent>{{"gamepad lost", 6}, {"gamepad lost", 9}}));

    VirtualPad& late = Attach(VirtualPad::Raw(0x0209, 4, 2, 0));
    // Two frames let the device change be scanned and the new pad get its first poll, at which a
    // DirectInput slot becomes connected.
    Frame();
    Frame();
    // Slot 9 was freed last and is handed out first, while slot 6 stays empty.
    EXPECT_EQ(Slot(9)->guid, late.ProductGuid());
    EXPECT_TRUE(Slot(9)->connected);
    EXPECT_FALSE(Slot(6)->connected);
}

TEST_F(BackendFixture, ADirectInputPadGoneBeforeTheRescanIsLogged)
{
    Attach(VirtualPad::Raw(0x0104, 4, 2, 0));
    OpenWindow();
    Frame();
    pads.clear();
    TakePadEvents();
    // Polling without a Frame meets the missing pad before any rescan has run, and that is the
    // case that writes the log line.
    Gamepad_Update();
    EXPECT_EQ(TakePadEvents(), (std::vector<PadEvent>{{"gamepad lost", 4}}));
    EXPECT_NE(consoles.output.Text().find("Lost device -> Virtual Raw Pad - 8007001e\n"), std::string::npos);
    Frame();
    // A GUID in a slot therefore does not mean that a pad is there; the connected flag tells that.
    EXPECT_EQ(Slot(4)->guid.size(), 32u) << "the slot keeps its last GUID";
}
