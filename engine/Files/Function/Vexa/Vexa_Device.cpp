// The platform family's device builtins: the buttons and positions of the
// ten mouse devices, and the tilt and keypad a desktop does not have.
#include <cmath>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Vexa/Vexa_Rows.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "Files/Room/GUI_View.h"
#include "Files/Room/WindowView.h"

namespace {

// These two selectors are handled in CheckButton itself and are not passed on as button numbers.
constexpr int32_t kNoButton = 0;
constexpr int32_t kAnyButton = -1;

using ButtonQuery = uint8_t (*)(int32_t button, int32_t device);

// Stops at the first pressed button. Buttons count from 1 to IO_MOUSE_BUTTONS inclusive, since 0
// is taken by kNoButton.
bool AnyButton(int32_t device, ButtonQuery query)
{
    for (int32_t button = 1; button <= IO_MOUSE_BUTTONS; ++button) {
        if (query(button, device))
            return true;
    }
    return false;
}

// 0 none of the buttons, -1 any of them, 1..5 that one; anything else reads 0.
bool CheckButton(int32_t device, int32_t button, ButtonQuery query)
{
    // Exactly the opposite of the -1 case: with only button 2 matching, 0 gives false and -1 gives
    // true.
    if (button == kNoButton)
        return !AnyButton(device, query);
    if (button == kAnyButton)
        return AnyButton(device, query);
    return query(button, device) != 0;
}

// A missing argument reads as 0, which means device 0 in a device slot and "no button" in a button
// slot.
int32_t IntArg(int argc, RValue* args, int index)
{
    return index < argc ? Arg_GetInt32(args, index) : 0;
}

// The query is a template argument, so each of the three mouse states gets a plain function whose
// address fits a builtin row.
template <ButtonQuery Query>
void F_DeviceMouseCheck(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Scripts pass the device first and the button second, while a ButtonQuery takes the button
    // first; CheckButton does the swap.
    Result_SetReal(result, CheckButton(IntArg(argc, args, 0), IntArg(argc, args, 1), Query) ? 1.0 : 0.0);
}

// Works for room and raw positions alike, as both kinds of getter take a device and return an
// int32_t, which a double holds exactly.
template <int32_t (*Position)(int32_t device)>
void F_DevicePosition(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, double(Position(IntArg(argc, args, 0))));
}

bool ValidDevice(int32_t device)
{
    return device >= 0 && device < IO_MOUSE_DEVICES;
}

// The device's window position on the GUI layer, rounded down; none for a device past the ten.
template <bool Vertical>
void F_DeviceMouseToGui(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const int32_t device = IntArg(argc, args, 0);
    // Leaves the result untouched for a device out of range, so the raw position getters below see
    // only valid devices.
    if (!ValidDevice(device))
        return;
    float x = 0.0f, y = 0.0f;
    GUI_WindowToGui(float(IO_DeviceRawX(device)), float(IO_DeviceRawY(device)), &x, &y);
    // Floor rather than a cast, so that positions left of or above the GUI origin also round down:
    // -0.5 becomes -1, where a cast would give 0.
    Result_SetReal(result, std::floor(Vertical ? y : x));
}

void F_Zero(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, 0.0);
}

// The Vexa_ and device_ names share the same functions, so a change to one function changes both
// spellings. The GUI conversions have only a device_ name.
const BuiltinRow kVexaDeviceRows[] = {
    {"Vexa_MouseCheckButton", F_DeviceMouseCheck<IO_MouseButtonDown>, 2, 0},
    {"Vexa_MouseCheckButtonPressed", F_DeviceMouseCheck<IO_MouseButtonPressed>, 2, 0},
    {"Vexa_MouseCheckButtonReleased", F_DeviceMouseCheck<IO_MouseButtonReleased>, 2, 0},
    {"Vexa_MouseX", F_DevicePosition<Window_GetMouseRoomX>, 1, 0},
    {"Vexa_MouseY", F_DevicePosition<Window_GetMouseRoomY>, 1, 0},
    {"Vexa_MouseXRaw", F_DevicePosition<IO_DeviceRawX>, 1, 0},
    {"Vexa_MouseYRaw", F_DevicePosition<IO_DeviceRawY>, 1, 0},
    {"Vexa_GetTiltX", F_Zero, 0, 0},
    {"Vexa_GetTiltY", F_Zero, 0, 0},
    {"Vexa_GetTiltZ", F_Zero, 0, 0},
    {"Vexa_IsKeypadOpen", F_Zero, 0, 0},
    {"device_mouse_check_button", F_DeviceMouseCheck<IO_MouseButtonDown>, 2, 0},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheck<IO_MouseButtonPressed>, 2, 0},
    {"device_mouse_check_button_released", F_DeviceMouseCheck<IO_MouseButtonReleased>, 2, 0},
    {"device_mouse_x", F_DevicePosition<Window_GetMouseRoomX>, 1, 0},
    {"device_mouse_y", F_DevicePosition<Window_GetMouseRoomY>, 1, 0},
    {"device_mouse_raw_x", F_DevicePosition<IO_DeviceRawX>, 1, 0},
    {"device_mouse_raw_y", F_DevicePosition<IO_DeviceRawY>, 1, 0},
    {"device_mouse_x_to_gui", F_DeviceMouseToGui<false>, 1, 0},
    {"device_mouse_y_to_gui", F_DeviceMouseToGui<true>, 1, 0},
    {"device_get_tilt_x", F_Zero, 0, 0},
    {"device_get_tilt_y", F_Zero, 0, 0},
    {"device_get_tilt_z", F_Zero, 0, 0},
    {"device_is_keypad_open", F_Zero, 0, 0},
};

}  // namespace

// The extern declaration in Vexa_Rows.h gives this constant external linkage; the table itself
// stays private to this file and lives as long as the program, so the span remains valid.
const std::span<const BuiltinRow> g_VexaDeviceRows = kVexaDeviceRows;
