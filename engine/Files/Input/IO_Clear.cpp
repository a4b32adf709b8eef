// Clearing the input state and the key map.
#include <cstring>

#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"

namespace {

// Zeroes the keys in both the frame and the message state. The typed string is not touched, so
// IO_ClearKeys keeps it and IO_Clear empties it separately.
void ClearKeyState()
{
    IOFrameInput& f = g_IOFrame;
    IOMessageInput& m = g_IOMessage;
    f.lastChar = m.lastChar = 0;
    f.lastKey = m.lastKey = 0;
    f.currentKey = m.currentKey = 0;
    memset(f.anyKey, 0, sizeof(f.anyKey));
    memset(f.keyHeld, 0, sizeof(f.keyHeld));
    memset(f.keyPressed, 0, sizeof(f.keyPressed));
    memset(f.keyReleased, 0, sizeof(f.keyReleased));
    memset(m.keyHeld, 0, sizeof(m.keyHeld));
    memset(m.keyPressed, 0, sizeof(m.keyPressed));
    memset(m.keyReleased, 0, sizeof(m.keyReleased));
    memset(m.keyDownCode, 0, sizeof(m.keyDownCode));
}

// Buttons count from 1, and the frame arrays hold the devices one after another: button 1 of
// device 1 is at index IO_MOUSE_BUTTONS. The callers check both ranges first.
void ClearButtonFlags(int32_t button, int32_t device)
{
    const int32_t index = device * IO_MOUSE_BUTTONS + button - 1;
    g_IOFrame.mouseHeld[index] = 0;
    g_IOFrame.mousePressed[index] = 0;
    g_IOFrame.mouseReleased[index] = 0;
    // The message arrays are indexed by button alone and belong to device 0.
    if (device != 0)
        return;
    g_IOMessage.mouseHeld[button - 1] = 0;
    g_IOMessage.mousePressed[button - 1] = 0;
    g_IOMessage.mouseReleased[button - 1] = 0;
}

}  // namespace

void IO_Clear()
{
    ClearKeyState();
    g_IOKeyboardStringLength = 0;
    g_IOFrame.keyboardString[0] = 0;
    g_IOMessage.keyboardString[0] = 0;
    // Other mouse devices keep their state.
    IO_ClearMouseDevice(0);
}

void IO_ClearKeys()
{
    ClearKeyState();
}

void IO_ClearKey(int32_t key)
{
    if (key < 0 || key >= IO_KEY_COUNT)
        return;
    // The last and current key and anyKey stay as they were, even if they came from this key.
    g_IOFrame.keyHeld[key] = g_IOFrame.keyPressed[key] = g_IOFrame.keyReleased[key] = 0;
    g_IOMessage.keyHeld[key] = g_IOMessage.keyPressed[key] = g_IOMessage.keyReleased[key] = 0;
}

void IO_ClearMouseDevice(int32_t device)
{
    if (device < 0 || device >= IO_MOUSE_DEVICES)
        return;
    g_IOFrame.mouseLastButton[device] = 0;
    g_IOFrame.mouseButton[device] = 0;
    g_IOFrame.wheelUp[device] = 0;
    g_IOFrame.wheelDown[device] = 0;
    for (int32_t button = 1; button <= IO_MOUSE_BUTTONS; ++button)
        ClearButtonFlags(button, device);
    // The frame state has an entry per device, the message state a single set for device 0.
    if (device != 0)
        return;
    g_IOMessage.mouseLastButton = 0;
    g_IOMessage.mouseButton = 0;
    g_IOMessage.wheelUp = 0;
    g_IOMessage.wheelDown = 0;
}

// Clears just the button's held, pressed and released flags; the device's current and last button
// and its wheel stay. Numbers out of range are ignored.
void IO_ClearMouseButton(int32_t button, int32_t device)
{
    if (button < 1 || button > IO_MOUSE_BUTTONS || device < 0 || device >= IO_MOUSE_DEVICES)
        return;
    ClearButtonFlags(button, device);
}

void IO_ClearMouseTouch()
{
    // Only the flags of entry 0 are cleared, while the pressed point goes back to its defaults as
    // a whole.
    g_IOTouchMessage[0].flags = 0;
    g_IOTouchPressed = IOTouchPoint{};
}

void IO_SetKeyMap(int32_t code, int32_t mapped)
{
    if (code >= 0 && code < IO_KEY_COUNT)
        g_IOKeyMap[code] = mapped;
}

// Maps each key to itself, which undoes every earlier IO_SetKeyMap.
void IO_ResetKeyMap()
{
    for (int32_t i = 0; i < IO_KEY_COUNT; ++i)
        g_IOKeyMap[i] = i;
}
