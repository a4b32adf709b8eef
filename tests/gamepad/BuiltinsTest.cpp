// The gamepad_* builtins as scripts call them.
#include <initializer_list>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Gamepad/Gamepad_Register.h"
#include "Files/Input/GamepadMapping.h"
#include "VirtualPads.h"
#include "tests/code/ScriptTestSupport.h"

namespace {

struct Arg {
    RValue v;
    Arg(double d) { RValue_SetReal(&v, d); }  // NOLINT: numbers pass as they are
    Arg(int n) { RValue_SetReal(&v, n); }  // NOLINT
    Arg(const char* text) { RValue_SetString(&v, text); }  // NOLINT
    Arg(const Arg&) = delete;
    ~Arg() { RValue_Free(&v); }
};

struct Result {
    RValue v;
    Result() { RValue_SetUndefined(&v); }
    Result(const Result&) = delete;
    ~Result() { RValue_Free(&v); }
    double Number() const { return RValue_Kind(&v) == VALUE_REAL ? v.real : -12345.0; }
    std::string Text() const
    {
        const char* text = RValue_Kind(&v) == VALUE_STRING ? RValue_Text(&v) : nullptr;
        return text ? text : "<not a string>";
    }
};

void Call(Result* result, const char* name, std::initializer_list<const Arg*> args = {})
{
    int32_t id = -1;
    if (!Function_Find("gamepad_is_supported", &id))
        Gamepad_RegisterFunctions();
    ASSERT_TRUE(Function_Find(name, &id)) << name;
    std::vector<RValue*> argv;
    for (const Arg* arg : args)
        argv.push_back(const_cast<RValue*>(&arg->v));
    Builtin_Call(nullptr, nullptr, &result->v, int32_t(argv.size()), id, argv.data());
}

double Number(const char* name, std::initializer_list<const Arg*> args = {})
{
    Result result;
    Call(&result, name, args);
    return result.Number();
}

std::string Text(const char* name, std::initializer_list<const Arg*> args = {})
{
    Result result;
    Call(&result, name, args);
    return result.Text();
}

}  // namespace

using GamepadBuiltins = BackendFixture;

TEST_F(GamepadBuiltins, SlotsCountsAndStringAnswers)
{
    OpenWindow();
    const Arg zero(0), four(4), ninetyNine(99);
    EXPECT_EQ(Number("gamepad_is_supported"), 1.0);
    EXPECT_EQ(Number("gamepad_get_device_count"), 12.0);
    EXPECT_EQ(Number("gamepad_is_connected", {&zero}), 0.0);
    EXPECT_EQ(Number("gamepad_button_count", {&four}), 0.0);
    EXPECT_EQ(Text("gamepad_get_guid", {&ninetyNine}), "device index out of range");
    EXPECT_EQ(Text("gamepad_get_guid", {&zero}), "none");
    EXPECT_EQ(Text("gamepad_get_mapping", {&ninetyNine}), "device index out of range");
    EXPECT_EQ(Text("gamepad_get_mapping", {&four}), "no mapping");
    EXPECT_EQ(Text("gamepad_get_description", {&ninetyNine}), "");
    const Arg line("abc,Tested,a:b1,");
    Result none;
    Call(&none, "gamepad_test_mapping", {&four, &line});
    EXPECT_EQ(RValue_Kind(&none.v), VALUE_UNDEFINED);
    EXPECT_EQ(Text("gamepad_get_mapping", {&four}), "abc,Tested,platform:linux,a:b1,");
    Call(&none, "gamepad_remove_mapping", {&four});
    EXPECT_EQ(Text("gamepad_get_mapping", {&four}), "no mapping");
}

TEST_F(GamepadBuiltins, ThresholdAndDeadZoneOutsideZeroToOneAreRefused)
{
    OpenWindow();
    ErrorCapture errors;
    const Arg zero(0), tooMuch(1.5), one(1.0), quarter(0.25), below(-0.1);
    EXPECT_EQ(Number("gamepad_set_axis_deadzone", {&zero, &tooMuch}), 0.0);
    EXPECT_EQ(errors.Last(), "Axis dead zone is outside the accepted range");
    EXPECT_EQ(Number("gamepad_get_axis_deadzone", {&zero}), 0.0);
    Number("gamepad_set_axis_deadzone", {&zero, &one});
    EXPECT_EQ(Number("gamepad_get_axis_deadzone", {&zero}), 1.0);
    errors.Clear();
    Number("gamepad_set_button_threshold", {&zero, &below});
    EXPECT_EQ(errors.Last(), "Button threshold is outside the accepted range");
    Number("gamepad_set_button_threshold", {&zero, &quarter});
    EXPECT_EQ(Number("gamepad_get_button_threshold", {&zero}), 0.25);
}

TEST_F(GamepadBuiltins, ButtonsAndAxesThroughTheScriptConstants)
{
    VirtualPad& xinput = Attach(VirtualPad::XInputClass());
    VirtualPad& raw = Attach(VirtualPad::Raw(0x0105, 6, 2, 1));
    OpenWindow();
    xinput.Button(SDL_CONTROLLER_BUTTON_A, true);
    xinput.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    raw.Button(0, true);
    raw.Hat(0, SDL_HAT_LEFT);
    Frame();
    const Arg zero(0), four(4), a(0x8001), lefty(0x8012), hat(0);
    EXPECT_EQ(Number("gamepad_button_check", {&zero, &a}), 1.0);
    EXPECT_EQ(Number("gamepad_button_check_pressed", {&zero, &a}), 1.0);
    EXPECT_EQ(Number("gamepad_button_check", {&four, &a}), 1.0);
    EXPECT_EQ(Number("gamepad_button_value", {&four, &a}), 1.0);
    EXPECT_NEAR(Number("gamepad_axis_value", {&zero, &lefty}), -1.0, 1e-4);
    EXPECT_EQ(Number("gamepad_hat_value", {&four, &hat}), 8.0);
    EXPECT_EQ(Number("gamepad_hat_count", {&four}), 1.0);
    EXPECT_EQ(Number("gamepad_axis_count", {&four}), 2.0);
    xinput.Button(SDL_CONTROLLER_BUTTON_A, false);
    Frame();
    EXPECT_EQ(Number("gamepad_button_check_released", {&zero, &a}), 1.0);
    EXPECT_EQ(Text("gamepad_get_guid", {&four}), raw.ProductGuid());
}

TEST_F(GamepadBuiltins, OptionsAlwaysFailAndSay)
{
    OpenWindow();
    consoles.output.text.clear();
    const Arg one(1), name("deadzone"), value(3), ninetyNine(99);
    Result set;
    Call(&set, "gamepad_set_option", {&one, &name, &value});
    EXPECT_EQ(RValue_Kind(&set.v), VALUE_BOOL);
    EXPECT_EQ(set.v.real, 0.0);
    Result got;
    Call(&got, "gamepad_get_option", {&one, &name});
    EXPECT_EQ(RValue_Kind(&got.v), VALUE_UNDEFINED);
    EXPECT_EQ(consoles.output.text,
              "Failed to set option 'deadzone' for gamepad 1.\nCould not get option 'deadzone' for gamepad 1.\n");
    consoles.output.text.clear();
    Call(&got, "gamepad_get_option", {&ninetyNine, &name});
    EXPECT_EQ(consoles.output.text, "") << "an invalid slot says nothing";
}

TEST_F(GamepadBuiltins, HardwareMappingsFromStringsAndTheirListing)
{
    const Arg good("feedc0de000000000000000000000000,Listed Pad,x:b7,"), bad("just,one");
    Number("gamepad_add_hardware_mapping_from_string", {&good});
    EXPECT_EQ(Text("gamepad_get_hardware_mappings")
                  .rfind("feedc0de000000000000000000000000,Listed Pad,platform:linux,x:b7,\n", 0),
              0u);
    Number("gamepad_add_hardware_mapping_from_string", {&bad});
    EXPECT_EQ(consoles.output.text, "Unable to parse mapping string - just,one\n");
    const Arg missing("no-such-mappings.txt");
    EXPECT_EQ(Number("gamepad_add_hardware_mapping_from_file", {&missing}), 0.0);
}

TEST(GamepadMappingSources, EverySdlLineParsesSilently)
{
    ConsoleCapture consoles;
    const std::string text = GamepadMapping_BuiltinText();
    EXPECT_EQ(text.rfind("# Windows - DINPUT\n6d0419c2000000000000504944564944,Logitech F710 Gamepad,", 0), 0u);
    const int32_t lines = int32_t(std::count(text.begin(), text.end(), '\n'));
    EXPECT_GT(lines, 100);
    EXPECT_EQ(GamepadMapping_ParseText(text.data(), int32_t(text.size())), lines - 1);
    EXPECT_EQ(consoles.output.text, "");
    EXPECT_EQ(consoles.debug.text, "");
}
