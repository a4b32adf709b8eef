// The gamepad builtins: each reads its arguments, asks the pad table and sets
// its result. Numbers come back as reals.
#include <string>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Gamepad/Gamepad_Rows.h"
#include "Files/Input/Gamepad.h"
#include "Files/Input/GamepadDevice.h"
#include "Files/Input/GamepadMapping.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// Binds the gamepad builtins to the pad table and to the database of hardware mappings. Most
// handlers take a device index first, look the pad up and fall back to a neutral result such as 0
// or an empty string when there is none. Handlers that read live state or drive the pad use
// DrivenPadArg, which adds the XInput warning, and button and axis constants are translated for
// the device before the pad is asked. Several setters write their result first, so that every
// early return leaves a defined value. The hardware mapping handlers work on a shared linked list
// and need no pad.
constexpr const char* kOutOfRange = "device index out of range";

// Null means that the index has no pad; each handler tests for it before touching the device.
GamepadDevice* PadArg(RValue* args)
{
    return Gamepad_Get(Arg_GetInt32(args, 0));
}

// The pad of the first argument for the builtins that read or drive pad
// state, which say once per run that XInput is missing.
GamepadDevice* DrivenPadArg(RValue* args)
{
    // The warning does not end the call: the pad is looked up and used the same way with or
    // without XInput.
    if (!XInput_IsLoaded())
        Gamepad_WarnNoXInput();
    return PadArg(args);
}

// Option names come only from strings.
const char* OptionName(const RValue* arg)
{
    // Any other kind of value gives null, which is why the callers swap in an empty string before
    // printing the name with %s.
    return RValue_Kind(arg) == VALUE_STRING ? RValue_Text(arg) : nullptr;
}

void F_GamepadIsSupported(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, XInput_IsLoaded() ? 1.0 : 0.0);
}

void F_GamepadGetDeviceCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // This is the size of the pad table, not the number of pads plugged in. An entry can be there
    // with connected false, so scripts loop over the count and ask gamepad_is_connected for each
    // index.
    Result_SetReal(result, double(g_Gamepads.size()));
}

void F_GamepadIsConnected(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    Result_SetReal(result, pad && pad->connected ? 1.0 : 0.0);
}

void F_GamepadGetDescription(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    Result_SetString(result, pad ? pad->description : "");
}

void F_GamepadGetButtonThreshold(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    Result_SetReal(result, pad ? pad->buttonThreshold : 0.0);
}

void F_GamepadSetButtonThreshold(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The result is 0 on every path, success included, so a script learns whether the value was
    // taken only by reading the threshold back.
    Result_SetReal(result, 0.0);
    GamepadDevice* pad = PadArg(args);
    if (!pad)
        return;
    const float threshold = Arg_GetFloat(args, 1);
    // Written to refuse NaN too, which no comparison holds for.
    if (!(threshold >= 0.0f && threshold <= 1.0f)) {
        // The old threshold stays in force after a refusal. 0 and 1 themselves are accepted, while
        // 1.5 or -0.1 ends up here.
        Error_Print("Button threshold is outside the accepted range");
        return;
    }
    pad->buttonThreshold = threshold;
}

void F_GamepadGetAxisDeadzone(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    Result_SetReal(result, pad ? pad->axisDeadZone : 0.0);
}

void F_GamepadSetAxisDeadzone(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, 0.0);
    GamepadDevice* pad = PadArg(args);
    if (!pad)
        return;
    const float deadZone = Arg_GetFloat(args, 1);
    // The negated form matters: with NaN both comparisons are false, so the negation is true and
    // the value is refused. Writing it as deadZone < 0 || deadZone > 1 would let NaN through.
    if (!(deadZone >= 0.0f && deadZone <= 1.0f)) {
        Error_Print("Axis dead zone is outside the accepted range");
        return;
    }
    pad->axisDeadZone = deadZone;
}

void F_GamepadButtonCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    // An index without a pad counts as having no buttons, so a script's loop over them simply does
    // not run.
    Result_SetReal(result, pad ? Gamepad_ButtonCount(pad) : 0);
}

// A button query on the translated button: 1 or 0.
void ButtonQuery(RValue& result, RValue* args, bool (*query)(const GamepadDevice*, int32_t))
{
    const GamepadDevice* pad = DrivenPadArg(args);
    // The device index goes in with the constant, as the translation is made for a given device.
    // It runs before the pad is tested, so it must also cope with an index that has no pad.
    const int32_t code = Gamepad_MapButtonConstant(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
    // The query is one of the down, pressed or released functions handed in by the three handlers
    // below; the pad test comes first, so it is not called with null.
    Result_SetReal(result, pad && query(pad, code) ? 1.0 : 0.0);
}

void F_GamepadButtonCheck(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ButtonQuery(result, args, Gamepad_ButtonDown);
}

void F_GamepadButtonCheckPressed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ButtonQuery(result, args, Gamepad_ButtonPressed);
}

void F_GamepadButtonCheckReleased(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ButtonQuery(result, args, Gamepad_ButtonReleased);
}

void F_GamepadButtonValue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GamepadDevice* pad = DrivenPadArg(args);
    const int32_t code = Gamepad_MapButtonConstant(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
    // Takes the same route as ButtonQuery but returns the value itself rather than 1 or 0.
    Result_SetReal(result, pad ? Gamepad_ButtonValue(pad, code) : 0.0);
}

void F_GamepadAxisCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    Result_SetReal(result, pad ? Gamepad_AxisCount(pad) : 0);
}

void F_GamepadAxisValue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GamepadDevice* pad = DrivenPadArg(args);
    // Axis constants have their own translation, separate from the one for buttons.
    const int32_t code = Gamepad_MapAxisConstant(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
    Result_SetReal(result, pad ? Gamepad_AxisValue(pad, code) : 0.0);
}

void F_GamepadHatValue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GamepadDevice* pad = DrivenPadArg(args);
    // The hat index is passed on as given, with no translation as for buttons and axes.
    Result_SetReal(result, pad ? Gamepad_HatValue(pad, Arg_GetInt32(args, 1)) : 0);
}

void F_GamepadHatCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    Result_SetReal(result, pad ? Gamepad_HatCount(pad) : 0);
}

void F_GamepadRemoveMapping(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (GamepadDevice* pad = PadArg(args))
        pad->RemoveMapping();
}

void F_GamepadTestMapping(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (GamepadDevice* pad = PadArg(args))
        pad->TestMapping(Arg_GetString(args, 1));
}

void F_GamepadGetMapping(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    // Problems come back as text in the result, so a script has to compare strings to tell a
    // missing pad or a missing mapping from a real mapping.
    if (!pad) {
        Result_SetString(result, kOutOfRange);
        return;
    }
    char* text = pad->GetMappingString();
    if (!text) {
        Result_SetString(result, "no mapping");
        return;
    }
    // Unlike the lines in F_GamepadGetHardwareMappings, this text is not freed here once it is
    // handed over, and it goes through Result_SetText rather than Result_SetString.
    Result_SetText(result, text);
}

void F_GamepadGetGuid(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A pad with an empty guid answers "none", which keeps it distinct from the out of range text
    // given for a missing pad.
    const GamepadDevice* pad = PadArg(args);
    if (!pad)
        Result_SetString(result, kOutOfRange);
    else
        Result_SetString(result, pad->guid.empty() ? "none" : pad->guid.c_str());
}

void F_GamepadSetVibration(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, 0.0);
    if (GamepadDevice* pad = DrivenPadArg(args))
        pad->SetVibration(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_GamepadAddHardwareMappingFromString(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    GamepadMapping* mapping = GamepadMapping_Parse(text);
    if (!mapping) {
        // A null text is printed as an empty string, since passing null for %s is undefined.
        // Nothing is added to the database on this path.
        g_pOutputConsole->Output("Unable to parse mapping string - %s\n", text ? text : "");
        return;
    }
    // The parsed mapping is handed to the database and not freed here.
    GamepadMapping_Add(mapping);
}

void F_GamepadAddHardwareMappingFromFile(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    // Without a name no file is tried and the result is 0.
    Result_SetReal(result, name ? GamepadMapping_LoadFile(name) : 0);
}

void F_GamepadGetHardwareMappings(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    std::string text;
    // Walks the list from its head, one mapping per line. Every line ends in a newline, the last
    // one too, and an empty database gives an empty string.
    for (const GamepadMapping* mapping = GamepadMapping_Head(); mapping; mapping = mapping->next) {
        char* line = mapping->ToString();
        text += line;
        text += '\n';
        // ToString returns a block that the caller must free through the memory manager; it can go
        // now because the line has been copied into text.
        MemoryManager_Free(line);
    }
    // The pointer from c_str() is valid only until this function returns, so the result must not
    // keep it.
    Result_SetString(result, text.c_str());
}

void F_GamepadSetColour(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, 0.0);
    // The colour is cut to its low 24 bits and bit 24 is then set: 0xFF0000FF becomes 0x10000FF,
    // and black becomes 0x1000000 rather than 0.
    if (GamepadDevice* pad = DrivenPadArg(args))
        pad->SetColour((Arg_GetInt32(args, 1) & 0xFFFFFF) | 0x1000000);
}

void F_GamepadSetOption(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetBool(result, false);
    GamepadDevice* pad = DrivenPadArg(args);
    if (!pad)
        return;
    const char* name = OptionName(&args[1]);
    // The value goes in as a pointer to the RValue, so the option gets it with its kind intact
    // instead of converted to a number or string. A name that is not a string arrives as null.
    if (pad->SetOption(name, &args[2])) {
        Result_SetBool(result, true);
        return;
    }
    g_pOutputConsole->Output("Failed to set option '%s' for gamepad %d.\n", name ? name : "", Arg_GetInt32(args, 0));
}

void F_GamepadGetOption(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Set first, so a missing pad and an unknown option both leave undefined; only the unknown
    // option also prints a message.
    Result_SetUndefined(result);
    GamepadDevice* pad = DrivenPadArg(args);
    if (!pad)
        return;
    const char* name = OptionName(&args[1]);
    if (const GamepadOption* option = pad->FindOption(name)) {
        // The option keeps its own value and the script gets a copy, whatever kind of value it is.
        RValue_Copy(&result, &option->value);
        return;
    }
    g_pOutputConsole->Output("Could not get option '%s' for gamepad %d.\n", name ? name : "", Arg_GetInt32(args, 0));
}

// The first number in a row is one more than the highest args index its handler reads;
// gamepad_set_option reads args[2] and has 3. The handlers do not check argc, so the two must
// change together. Both spellings of the colour builtin share one handler.
const BuiltinRow kGamepadRows[] = {
    {"gamepad_is_supported", F_GamepadIsSupported, 0, 0},
    {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0, 0},
    {"gamepad_is_connected", F_GamepadIsConnected, 1, 0},
    {"gamepad_get_description", F_GamepadGetDescription, 1, 0},
    {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1, 0},
    {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2, 0},
    {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1, 0},
    {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2, 0},
    {"gamepad_button_count", F_GamepadButtonCount, 1, 0},
    {"gamepad_button_check", F_GamepadButtonCheck, 2, 0},
    {"gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2, 0},
    {"gamepad_button_check_released", F_GamepadButtonCheckReleased, 2, 0},
    {"gamepad_button_value", F_GamepadButtonValue, 2, 0},
    {"gamepad_axis_count", F_GamepadAxisCount, 1, 0},
    {"gamepad_axis_value", F_GamepadAxisValue, 2, 0},
    {"gamepad_hat_value", F_GamepadHatValue, 2, 0},
    {"gamepad_hat_count", F_GamepadHatCount, 1, 0},
    {"gamepad_remove_mapping", F_GamepadRemoveMapping, 1, 0},
    {"gamepad_test_mapping", F_GamepadTestMapping, 2, 0},
    {"gamepad_get_mapping", F_GamepadGetMapping, 1, 0},
    {"gamepad_get_guid", F_GamepadGetGuid, 1, 0},
    {"gamepad_set_vibration", F_GamepadSetVibration, 3, 0},
    {"gamepad_add_hardware_mapping_from_string", F_GamepadAddHardwareMappingFromString, 1, 0},
    {"gamepad_add_hardware_mapping_from_file", F_GamepadAddHardwareMappingFromFile, 1, 0},
    {"gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0, 0},
    {"gamepad_set_color", F_GamepadSetColour, 2, 0},
    {"gamepad_set_colour", F_GamepadSetColour, 2, 0},
    {"gamepad_set_option", F_GamepadSetOption, 3, 0},
    {"gamepad_get_option", F_GamepadGetOption, 2, 0},
};

}  // namespace

// Gamepad_RegisterFunctions adds this span. It is a view of the static array above, so it copies
// nothing.
const std::span<const BuiltinRow> g_GamepadRows = kGamepadRows;
