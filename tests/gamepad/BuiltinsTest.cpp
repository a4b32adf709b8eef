// The gamepad_* builtins as scripts call them.
#include <cmath>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Gamepad/Gamepad_Register.h"
#include "Files/Input/GamepadMapping.h"
#include "VirtualPads.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

// The family once per process, as start-up registers it.
class GamepadBuiltins : public BackendFixture {
protected:
    // The registered builtins outlive a single test, so the family is registered only while
    // gamepad_is_supported cannot be found. That one name stands for the whole family: once it is
    // known, nothing here registers the others.
    void SetUp() override
    {
        BackendFixture::SetUp();
        int32_t id = -1;
        if (!Function_Find("gamepad_is_supported", &id))
            Gamepad_RegisterFunctions();
    }
};

TEST_F(GamepadBuiltins, SlotsCountsAndStringAnswers)
{
    OpenWindow();
    const Val zero = Real(0), four = Real(4), ninetyNine = Real(99);
    EXPECT_EQ(Number(Call("gamepad_is_supported")), 1.0);
    // The count is of slots, not of pads: it is 12 although no pad is attached, and the next two
    // calls show slots 0 and 4 to be empty.
    EXPECT_EQ(Number(Call("gamepad_get_device_count")), 12.0);
    EXPECT_EQ(Number(Call("gamepad_is_connected", {zero})), 0.0);
    EXPECT_EQ(Number(Call("gamepad_button_count", {four})), 0.0);
    // 99 lies past the 12 slots and gets the range message, while an empty slot within range gets
    // an answer of its own: "none" for the GUID, "no mapping" for the mapping. The description has
    // no such message and stays empty even out of range.
    EXPECT_EQ(Text(Call("gamepad_get_guid", {ninetyNine})), "device index out of range");
    EXPECT_EQ(Text(Call("gamepad_get_guid", {zero})), "none");
    EXPECT_EQ(Text(Call("gamepad_get_mapping", {ninetyNine})), "device index out of range");
    EXPECT_EQ(Text(Call("gamepad_get_mapping", {four})), "no mapping");
    EXPECT_EQ(Text(Call("gamepad_get_description", {ninetyNine})), "");
    const Val line = Str("abc,Tested,a:b1,");
    // A test mapping is kept by the slot itself, so slot 4 takes one with no pad connected. The
    // line names no platform, and the text read back has platform:linux put in after the name.
    Val none = Call("gamepad_test_mapping", {four, line});
    EXPECT_EQ(RValue_Kind(&none.v), VALUE_UNDEFINED);
    EXPECT_EQ(Text(Call("gamepad_get_mapping", {four})), "abc,Tested,platform:linux,a:b1,");
    none = Call("gamepad_remove_mapping", {four});
    EXPECT_EQ(Text(Call("gamepad_get_mapping", {four})), "no mapping");
}

// As a second load of game data registers the builtins again.
TEST_F(GamepadBuiltins, RegisteringTheFamilyAgainAddsNoMapping)
{
    // The database is a linked list without a stored count, so its size is found by walking it
    // from the head.
    const auto databaseSize = [] {
        int32_t count = 0;
        for (const GamepadMapping* mapping = GamepadMapping_Head(); mapping; mapping = mapping->next)
            ++count;
        return count;
    };
    const int32_t before = databaseSize();
    // Without this the comparison below would also pass on a database that had never been filled.
    ASSERT_GT(before, 0);
    // Called directly, past the check in SetUp, so that the family really is registered a second
    // time.
    Gamepad_RegisterFunctions();
    EXPECT_EQ(databaseSize(), before);
}

TEST_F(GamepadBuiltins, ThresholdAndDeadZoneOutsideZeroToOneAreRefused)
{
    OpenWindow();
    ErrorCapture errors;
    const Val zero = Real(0), tooMuch = Real(1.5), one = Real(1.0), quarter = Real(0.25), below = Real(-0.1);
    // A refused value returns 0, raises the error and leaves the setting as it was, here at 0. It
    // is not clamped to 1.
    EXPECT_EQ(Number(Call("gamepad_set_axis_deadzone", {zero, tooMuch})), 0.0);
    EXPECT_EQ(errors.Last(), "Axis dead zone is outside the accepted range");
    EXPECT_EQ(Number(Call("gamepad_get_axis_deadzone", {zero})), 0.0);
    // The upper bound itself is accepted: only values beyond 1.0 are refused.
    Call("gamepad_set_axis_deadzone", {zero, one});
    EXPECT_EQ(Number(Call("gamepad_get_axis_deadzone", {zero})), 1.0);
    // Cleared so that the next Last() can only be the error of the threshold call, not the one
    // left from the dead zone.
    errors.Clear();
    Call("gamepad_set_button_threshold", {zero, below});
    EXPECT_EQ(errors.Last(), "Button threshold is outside the accepted range");
    // 0.25 is exact in binary floating point, so it can be compared without a tolerance.
    Call("gamepad_set_button_threshold", {zero, quarter});
    EXPECT_EQ(Number(Call("gamepad_get_button_threshold", {zero})), 0.25);
}

// NaN is no number between 0 and 1: refused as infinity is, and no motor speed comes of it.
TEST_F(GamepadBuiltins, NaNSettingsAreRefusedAndStopTheMotors)
{
    VirtualPad& pad = Attach(VirtualPad::XInputClass());
    OpenWindow();
    ErrorCapture errors;
    const Val zero = Real(0), nan = Real(std::nan("")), a = Real(0x8001), leftx = Real(0x8011);
    Call("gamepad_set_button_threshold", {zero, nan});
    EXPECT_EQ(errors.Last(), "Button threshold is outside the accepted range");
    // The threshold still has its initial 0.5. Had NaN been stored, every comparison with it would
    // be false and no button could read as down.
    EXPECT_EQ(Number(Call("gamepad_get_button_threshold", {zero})), 0.5);
    errors.Clear();
    Call("gamepad_set_axis_deadzone", {zero, nan});
    EXPECT_EQ(errors.Last(), "Axis dead zone is outside the accepted range");
    EXPECT_EQ(Number(Call("gamepad_get_axis_deadzone", {zero})), 0.0);

    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    // 16384 of 32767 is about 0.50002, hence the tolerance of 1e-3 below. An unscaled result also
    // shows that the refused NaN left the dead zone at 0.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
    // Both motors are first run at full speed, 1 becoming 65535, so that the zeros further down
    // prove a stop and not motors that never started.
    Call("gamepad_set_vibration", {zero, Real(1), Real(1)});
    Frame();
    EXPECT_EQ(Number(Call("gamepad_button_check", {zero, a})), 1.0);
    EXPECT_NEAR(Number(Call("gamepad_axis_value", {zero, leftx})), 0.5, 1e-3);
    EXPECT_EQ(RumbleSeen::low, 65535);
    // Unlike the two settings above, NaN is not ignored here: the old speed is not kept, and both
    // motors drop to 0 by the next frame.
    Call("gamepad_set_vibration", {zero, nan, nan});
    Frame();
    EXPECT_EQ(RumbleSeen::low, 0);
    EXPECT_EQ(RumbleSeen::high, 0);
    EXPECT_EQ(Number(Call("gamepad_button_check", {zero, a})), 1.0);
}

TEST_F(GamepadBuiltins, ButtonsAndAxesThroughTheScriptConstants)
{
    // The two pads land in different parts of the table: the XInput class pad in slot 0, the raw
    // one in slot 4, which the calls below rely on.
    VirtualPad& xinput = Attach(VirtualPad::XInputClass());
    VirtualPad& raw = Attach(VirtualPad::Raw(0x0105, 6, 2, 1));
    OpenWindow();
    xinput.Button(SDL_CONTROLLER_BUTTON_A, true);
    xinput.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    raw.Button(0, true);
    raw.Hat(0, SDL_HAT_LEFT);
    Frame();
    // 0x8001 and 0x8012 are script constants that are translated for each slot, while the 0 for
    // the hat is a plain hat index.
    const Val zero = Real(0), four = Real(4), a = Real(0x8001), lefty = Real(0x8012), hat = Real(0);
    EXPECT_EQ(Number(Call("gamepad_button_check", {zero, a})), 1.0);
    EXPECT_EQ(Number(Call("gamepad_button_check_pressed", {zero, a})), 1.0);
    // The same constant reaches another button here: it stands for button 12 in slot 0 but for
    // button 0 in slot 4, the one pressed on the raw pad.
    EXPECT_EQ(Number(Call("gamepad_button_check", {four, a})), 1.0);
    EXPECT_EQ(Number(Call("gamepad_button_value", {four, a})), 1.0);
    EXPECT_NEAR(Number(Call("gamepad_axis_value", {zero, lefty})), -1.0, 1e-4);
    // The hat value is the direction mask itself, and SDL_HAT_LEFT is 8.
    EXPECT_EQ(Number(Call("gamepad_hat_value", {four, hat})), 8.0);
    EXPECT_EQ(Number(Call("gamepad_hat_count", {four})), 1.0);
    EXPECT_EQ(Number(Call("gamepad_axis_count", {four})), 2.0);
    // An edge compares two polls, so the release shows only after another Frame() has followed the
    // one in which the button was down.
    xinput.Button(SDL_CONTROLLER_BUTTON_A, false);
    Frame();
    EXPECT_EQ(Number(Call("gamepad_button_check_released", {zero, a})), 1.0);
    EXPECT_EQ(Text(Call("gamepad_get_guid", {four})), raw.ProductGuid());
}

TEST_F(GamepadBuiltins, OptionsAlwaysFailAndSay)
{
    OpenWindow();
    consoles.output.Clear();
    const Val one = Real(1), name = Str("deadzone"), value = Real(3), ninetyNine = Real(99);
    // Setting answers with a boolean false, read through the real member, whereas getting answers
    // with undefined. Slot 1 is in range but has no pad, and it is still named in both messages.
    Val set = Call("gamepad_set_option", {one, name, value});
    EXPECT_EQ(RValue_Kind(&set.v), VALUE_BOOL);
    EXPECT_EQ(set.v.real, 0.0);
    Val got = Call("gamepad_get_option", {one, name});
    EXPECT_EQ(RValue_Kind(&got.v), VALUE_UNDEFINED);
    EXPECT_EQ(consoles.output.Text(),
              "Failed to set option 'deadzone' for gamepad 1.\nCould not get option 'deadzone' for gamepad 1.\n");
    consoles.output.Clear();
    got = Call("gamepad_get_option", {ninetyNine, name});
    EXPECT_EQ(consoles.output.Text(), "") << "an invalid slot says nothing";
}

TEST_F(GamepadBuiltins, HardwareMappingsFromStringsAndTheirListing)
{
    const Val good = Str("feedc0de000000000000000000000000,Listed Pad,x:b7,"), bad = Str("just,one");
    Call("gamepad_add_hardware_mapping_from_string", {good});
    // A search with rfind from position 0 tests for a prefix, so this asks that the newest mapping
    // is listed first, written back with its platform and ended by a line break.
    EXPECT_EQ(Text(Call("gamepad_get_hardware_mappings"))
                  .rfind("feedc0de000000000000000000000000,Listed Pad,platform:linux,x:b7,\n", 0),
              0u);
    Call("gamepad_add_hardware_mapping_from_string", {bad});
    // The text is compared whole, so it also shows that adding and listing the good mapping
    // printed nothing.
    EXPECT_EQ(consoles.output.Text(), "Unable to parse mapping string - just,one\n");
    const Val missing = Str("no-such-mappings.txt");
    EXPECT_EQ(Number(Call("gamepad_add_hardware_mapping_from_file", {missing})), 0.0);
}

TEST(GamepadMappingSources, EverySdlLineParsesSilently)
{
    ConsoleCapture consoles;
    const std::string text = GamepadMapping_BuiltinText();
    EXPECT_EQ(text.rfind("# Windows - DINPUT\n6d0419c2000000000000504944564944,Logitech F710 Gamepad,", 0), 0u);
    // The opening heading has a line break but gives no mapping, which is why one less than this
    // count is expected from the parser.
    const int32_t lines = int32_t(std::count(text.begin(), text.end(), '\n'));
    EXPECT_GT(lines, 100);
    EXPECT_EQ(GamepadMapping_ParseText(text.data(), int32_t(text.size())), lines - 1);
    // Both consoles have to stay empty, since a refused line is reported on the debug console and
    // a bad binding value on the output console.
    EXPECT_EQ(consoles.output.Text(), "");
    EXPECT_EQ(consoles.debug.Text(), "");
}

}  // namespace
