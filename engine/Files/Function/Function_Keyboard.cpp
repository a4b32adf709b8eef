// Keyboard and mouse queries of the frame's input state, the key map, the
// clears and the few calls that act on the keyboard itself.
#include "Files/Code/Arguments.h"
#include "Files/Function/Function_InteractionBuiltins.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/IO/Input/IO_State.h"
#include "Win32/Window/MessagePump.h"
#include "Win32/Window/Window.h"
#include "host/window/KeyState.h"
#include "host/window/Messages.h"
#include "host/window/Window.h"

// Written by device_mouse_dbclick_enable and on from the start.
bool g_MouseDoubleClickEnabled = true;

namespace {

// These codes are special only to the checks that compare against them; elsewhere a key number is
// passed on as it is.
constexpr int32_t kNoKey = 0;
constexpr int32_t kAnyKey = 1;
constexpr int32_t kNoButton = 0;
constexpr int32_t kAnyButton = -1;
// keyboard_check_direct with the any key tests these codes.
constexpr int32_t kDirectFirst = 8;
constexpr int32_t kDirectLast = 254;

void SetFlag(RValue& result, bool on)
{
    RValue_SetReal(&result, on ? 1.0 : 0.0);
}

// Works on whichever of the frame's key arrays is passed in, so "any" can mean held, pressed or
// released.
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
    // None is the exact opposite of any over the same array. With the pressed array it is true in
    // each frame without a new key press, even while a key is being held.
    if (key == kNoKey)
        return !AnyKeyIn(keys);
    if (key == kAnyKey)
        return AnyKeyIn(keys);
    // The query must read the same state as the array, since only ordinary key codes reach it.
    // Callers pass the two as a matching pair.
    return query(key) != 0;
}

bool AnyButton(uint8_t (*query)(int32_t, int32_t))
{
    // Buttons count from 1, because 0 stands for none in CheckButton.
    for (int32_t button = 1; button <= IO_MOUSE_BUTTONS; ++button) {
        if (query(button, 0))
            return true;
    }
    return false;
}

// Device 0; 0 none, -1 any, 1..5 that button; anything else reads 0.
bool CheckButton(int32_t button, uint8_t (*query)(int32_t, int32_t))
{
    if (button == kNoButton)
        return !AnyButton(query);
    if (button == kAnyButton)
        return AnyButton(query);
    return query(button, 0) != 0;
}

// keybd_event: the key goes to the game window as if typed.
void InjectKey(int32_t key, bool down)
{
    host::Window* window = Window_Handle();
    // The range is tested before the cast to eight bits; otherwise 256 would wrap round to key 0.
    // Without a window the call does nothing.
    if (window && key >= 0 && key < IO_KEY_COUNT)
        window->InputKey(uint8_t(key), down);
}

bool NumLockOn()
{
    // In the Win32 convention the low bit is the toggle and a held key makes the value negative,
    // so above zero means switched on with the key up.
    return host::GetKeyState(host::VK_NUMLOCK) > 0;
}

}  // namespace

void F_KeyboardCheck(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetFlag(result, CheckKey(Arg_GetInt32(args, 0), g_IOFrame.keyHeld, IO_KeyDown));
}

void F_KeyboardCheckPressed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetFlag(result, CheckKey(Arg_GetInt32(args, 0), g_IOFrame.keyPressed, IO_KeyPressed));
}

void F_KeyboardCheckReleased(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetFlag(result, CheckKey(Arg_GetInt32(args, 0), g_IOFrame.keyReleased, IO_KeyReleased));
}

void F_KeyboardCheckDirect(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t key = Arg_GetInt32(args, 0);
    // Only the any key is special here. Code 0 goes to the host like other keys and does not mean
    // "no key".
    if (key != kAnyKey) {
        SetFlag(result, host::KeyState_IsDown(key));
        return;
    }
    bool down = false;
    // Stops at the first key found down, as the loop condition also tests the flag.
    for (int32_t k = kDirectFirst; k <= kDirectLast && !down; ++k)
        down = host::KeyState_IsDown(k);
    SetFlag(result, down);
}

void F_MouseCheckButton(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetFlag(result, CheckButton(Arg_GetInt32(args, 0), IO_MouseButtonDown));
}

void F_MouseCheckButtonPressed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetFlag(result, CheckButton(Arg_GetInt32(args, 0), IO_MouseButtonPressed));
}

void F_MouseCheckButtonReleased(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetFlag(result, CheckButton(Arg_GetInt32(args, 0), IO_MouseButtonReleased));
}

void F_MouseWheelUp(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The wheel queries are fixed to device 0, like the button checks.
    SetFlag(result, IO_WheelUp(0));
}

void F_MouseWheelDown(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    SetFlag(result, IO_WheelDown(0));
}

void F_KeyboardSetMap(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IO_SetKeyMap(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_KeyboardGetMap(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_SetReal(&result, IO_GetKeyMap(Arg_GetInt32(args, 0)));
}

void F_KeyboardUnsetMap(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    IO_ResetKeyMap();
}

void F_KeyboardClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t key = Arg_GetInt32(args, 0);
    // Pending window messages are handled first, so input already waiting in the queue is cleared
    // too. In the other order it would arrive after the clear and show up as new input.
    ProcessMessages();
    IO_ClearKey(key);
}

void F_MouseClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t button = Arg_GetInt32(args, 0);
    ProcessMessages();
    // Any value other than -1 clears that one button; -1 clears buttons 1 to IO_MOUSE_BUTTONS in
    // turn.
    if (button != kAnyButton) {
        IO_ClearMouseButton(button, 0);
        return;
    }
    for (int32_t b = 1; b <= IO_MOUSE_BUTTONS; ++b)
        IO_ClearMouseButton(b, 0);
}

void F_IoClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Pumps the messages before clearing, for the same reason as F_KeyboardClear.
    ProcessMessages();
    IO_Clear();
}

void F_KeyboardKeyPress(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Sends only the down half. The key counts as held until a matching keyboard_key_release sends
    // the other half.
    InjectKey(Arg_GetInt32(args, 0), true);
}

void F_KeyboardKeyRelease(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    InjectKey(Arg_GetInt32(args, 0), false);
}

void F_KeyboardGetNumlock(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    SetFlag(result, NumLockOn());
}

void F_KeyboardSetNumlock(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Num Lock can only be toggled, not set, so nothing is sent when it already has the wanted
    // state. Otherwise one press and release flips it.
    if (Arg_GetBool(args, 0) == NumLockOn())
        return;
    InjectKey(host::VK_NUMLOCK, true);
    InjectKey(host::VK_NUMLOCK, false);
}

void F_DeviceMouseDbclickEnable(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    g_MouseDoubleClickEnabled = Arg_GetBool(args, 0);
}

// Registered under several names with different argument counts, which is harmless because it
// reads no arguments.
void F_KeyboardVirtualNothing(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*) {}

void F_BrowserInputCapture(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*) {}
