// Keyboard and mouse queries of the frame's input state, the key map, the
// clears and the few calls that act on the keyboard itself.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Interaction/Interaction_Rows.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "Window/MessagePump.h"
#include "Window/Window.h"
#include "host/window/KeyState.h"
#include "host/window/KeyText.h"
#include "host/window/Messages.h"
#include "host/window/Window.h"

namespace {

constexpr int32_t kInputNoKey = 0;
constexpr int32_t kInputAnyKey = 1;
constexpr int32_t kInputNoButton = 0;
// Any is -1 here and not 1 as for keys, because 1 is a real button number.
constexpr int32_t kInputAnyButton = -1;
// keyboard_check_direct with the any key tests these codes.
constexpr int32_t kInputDirectFirst = 8;
constexpr int32_t kInputDirectLast = 254;

// The double-click switch of device_mouse_dbclick_enable (nothing else reads it).
bool g_MouseDoubleClickEnabled = true;

// Reads up to IO_KEY_COUNT bytes, so keys must point to a whole key array, not to a part of one.
bool AnyKeyIn(const uint8_t* keys)
{
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) {
        if (keys[k])
            return true;
    }
    return false;
}

// 0 none, 1 any, 2..255 that key; anything else reads 0.
bool CheckKey(int32_t key, const uint8_t* keys, uint8_t (*query)(int32_t))
{
    // The array answers the codes 0 and 1 and the query answers a single key, so callers must pass
    // two that describe the same state. Code 0 is the exact opposite of code 1: true while no
    // entry is set.
    if (key == kInputNoKey)
        return !AnyKeyIn(keys);
    if (key == kInputAnyKey)
        return AnyKeyIn(keys);
    return query(key) != 0;
}

// Buttons count from 1, and the second argument of the query is the device, fixed at 0.
bool AnyButton(uint8_t (*query)(int32_t, int32_t))
{
    for (int32_t button = 1; button <= IO_MOUSE_BUTTONS; ++button) {
        if (query(button, 0))
            return true;
    }
    return false;
}

// Device 0; 0 none, -1 any, 1..5 that button; anything else reads 0.
bool CheckButton(int32_t button, uint8_t (*query)(int32_t, int32_t))
{
    // No array is needed here as in CheckKey, since none and any are both worked out by asking the
    // same query about each button.
    if (button == kInputNoButton)
        return !AnyButton(query);
    if (button == kInputAnyButton)
        return AnyButton(query);
    return query(button, 0) != 0;
}

// keybd_event: the key goes to the game window as if typed (a lock key's press
// turns its lock); a key-down that types a character brings it, as
// TranslateMessage makes one of it.
void InjectKey(uint8_t key, bool down)
{
    // Without a game window there is nothing to receive the key, so the call does nothing.
    host::Window* window = Window_Handle();
    if (!window)
        return;
    // Sent for presses and releases alike, before deciding whether a character follows; the checks
    // below hold back only the text.
    window->PressKey(key, down);
    // Control or Alt with a key makes a shortcut, not a character.
    if (!down || host::KeyState_IsDown(host::VK_CONTROL) || host::KeyState_IsDown(host::VK_MENU))
        return;
    // Shift and Caps Lock are looked up at this moment, so a script that injects Shift first can
    // affect the character of the next key.
    const uint32_t code = host::KeyText_Character(key, host::KeyState_IsDown(host::VK_SHIFT),
                                                  window->LockOn(host::VK_CAPITAL));
    // InputText gets a terminated string, so the single character is wrapped in one. A code of 0
    // means the key types nothing, and no text is sent.
    const char text[2] = {char(code), '\0'};
    if (code != 0)
        window->InputText(text);
}

// A virtual-key code is one byte: a larger number presses the key of its low byte.
uint8_t KeyCode(RValue* args)
{
    // For example 321 (0x141) becomes 65 (0x41), and -1 becomes 255.
    return uint8_t(Arg_GetInt32(args, 0) & 0xFF);
}

// With no window the lock reads as off.
bool NumLockOn()
{
    const host::Window* window = Window_Handle();
    return window && window->LockOn(host::VK_NUMLOCK);
}

void F_KeyboardGetNumlock(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, NumLockOn() ? 1.0 : 0.0);
}

void F_KeyboardSetNumlock(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const bool on = Arg_GetBool(args, 0);
    if (host::Window* window = Window_Handle())
        window->SetNumLock(on);
}

// Sends the press alone; the matching release is a separate call to keyboard_key_release.
void F_KeyboardKeyPress(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    InjectKey(KeyCode(args), true);
}

void F_KeyboardKeyRelease(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    InjectKey(KeyCode(args), false);
}

void F_KeyboardSetMap(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IO_SetKeyMap(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_KeyboardGetMap(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, IO_GetKeyMap(Arg_GetInt32(args, 0)));
}

void F_KeyboardUnsetMap(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    IO_ResetKeyMap();
}

// Held keys: the frame's keyHeld array goes with IO_KeyDown. The pressed and released forms below
// differ only in the pair they pass.
void F_KeyboardCheck(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, CheckKey(Arg_GetInt32(args, 0), g_IOFrame.keyHeld, IO_KeyDown) ? 1.0 : 0.0);
}

void F_KeyboardCheckPressed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, CheckKey(Arg_GetInt32(args, 0), g_IOFrame.keyPressed, IO_KeyPressed) ? 1.0 : 0.0);
}

void F_KeyboardCheckReleased(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, CheckKey(Arg_GetInt32(args, 0), g_IOFrame.keyReleased, IO_KeyReleased) ? 1.0 : 0.0);
}

// The keyboard as the system holds it, not as the frame's messages told.
void F_KeyboardCheckDirect(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t key = Arg_GetInt32(args, 0);
    // The flag is true only for codes 2 to 7; for 0, 1, and 8 upwards it is false.
    const bool* now = IO_DirectKeys(key > kInputAnyKey && key < kInputDirectFirst);
    bool down = false;
    if (key == kInputAnyKey) {
        // Stops at the first key found down. Codes 0 to 7 and 255 lie outside the scan, so they
        // never count as any key here.
        for (int32_t k = kInputDirectFirst; k <= kInputDirectLast && !down; ++k)
            down = now[k];
    } else if (key >= 0 && key < IO_KEY_COUNT) {
        // Unlike in CheckKey, 0 is a plain index here and does not mean "no key". The range test
        // keeps the index inside the array; other numbers leave down false.
        down = now[key];
    }
    Result_SetReal(result, down ? 1.0 : 0.0);
}

// Like the two forms after it, this chooses only the query; CheckButton handles the none and any
// codes.
void F_MouseCheckButton(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, CheckButton(Arg_GetInt32(args, 0), IO_MouseButtonDown) ? 1.0 : 0.0);
}

void F_MouseCheckButtonPressed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, CheckButton(Arg_GetInt32(args, 0), IO_MouseButtonPressed) ? 1.0 : 0.0);
}

void F_MouseCheckButtonReleased(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, CheckButton(Arg_GetInt32(args, 0), IO_MouseButtonReleased) ? 1.0 : 0.0);
}

// Asks about device 0, as the mouse button checks do.
void F_MouseWheelUp(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, IO_WheelUp(0) ? 1.0 : 0.0);
}

void F_MouseWheelDown(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, IO_WheelDown(0) ? 1.0 : 0.0);
}

// The virtual keyboard of touch devices: there is none.
void F_KeyboardVirtualNothing(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*) { }

void F_KeyboardClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t key = Arg_GetInt32(args, 0);
    // Waiting messages are handled before the clear, so a key press still in the queue is wiped
    // too; in the other order it could set the key again right after. The argument has already
    // been read by then.
    ProcessMessages();
    IO_ClearKey(key);
}

void F_MouseClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t button = Arg_GetInt32(args, 0);
    ProcessMessages();
    // A single button, including 0, goes to IO_ClearMouseButton as given; only -1 reaches the loop
    // over all buttons.
    if (button != kInputAnyButton) {
        IO_ClearMouseButton(button, 0);
        return;
    }
    for (int32_t b = 1; b <= IO_MOUSE_BUTTONS; ++b)
        IO_ClearMouseButton(b, 0);
}

void F_IoClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Pumps first for the same reason as F_KeyboardClear: input still queued must arrive before it
    // can be cleared.
    ProcessMessages();
    IO_Clear();
}

void F_DeviceMouseDbclickEnable(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    g_MouseDoubleClickEnabled = Arg_GetBool(args, 0);
}

// Accepts the call so that scripts using the name still run; the argument is not read and the
// result is not written.
void F_BrowserInputCapture(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*) { }

// The four keyboard_virtual rows share one handler that touches neither args nor result, so it
// fits both the count of 4 and the counts of 0.
const BuiltinRow kInteractionInputRows[] = {
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0, 0},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1, 0},
    {"keyboard_key_press", F_KeyboardKeyPress, 1, 0},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1, 0},
    {"keyboard_set_map", F_KeyboardSetMap, 2, 0},
    {"keyboard_get_map", F_KeyboardGetMap, 1, 0},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0, 0},
    {"keyboard_check", F_KeyboardCheck, 1, 0},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1, 0},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1, 0},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1, 0},
    {"mouse_check_button", F_MouseCheckButton, 1, 0},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, 0},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1, 0},
    {"mouse_wheel_up", F_MouseWheelUp, 0, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0, 0},
    {"keyboard_virtual_show", F_KeyboardVirtualNothing, 4, 0},
    {"keyboard_virtual_hide", F_KeyboardVirtualNothing, 0, 0},
    {"keyboard_virtual_status", F_KeyboardVirtualNothing, 0, 0},
    {"keyboard_virtual_height", F_KeyboardVirtualNothing, 0, 0},
    {"keyboard_clear", F_KeyboardClear, 1, 0},
    {"mouse_clear", F_MouseClear, 1, 0},
    {"io_clear", F_IoClear, 0, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 1, 0},
    {"browser_input_capture", F_BrowserInputCapture, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_InteractionInputRows = kInteractionInputRows;
