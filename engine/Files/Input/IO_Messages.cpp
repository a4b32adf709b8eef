// The message side: what the window procedure's messages do to the input state.
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"

namespace {

constexpr uint32_t kTouchDown = 0x80000003u;
constexpr uint32_t kBackspace = 8;

bool MappedKey(int32_t vk, int32_t* key)
{
    *key = IO_GetKeyMap(vk);
    return *key >= 0 && *key < IO_KEY_COUNT;
}

// The code a held key's down set; -1 for a key that is up.
int32_t DownCode(int32_t vk)
{
    if (vk < 0 || vk >= IO_KEY_COUNT)
        return -1;
    return int32_t(g_IOMessage.keyDownCode[vk]) - 1;
}

void SetMouseTouch(int32_t x, int32_t y, uint32_t flags)
{
    IOTouchPoint& point = g_IOTouchMessage[0];
    point.x = x;
    point.y = y;
    point.word5 = 0;
    point.flags = flags;
}

}  // namespace

void IO_OnKeyDown(int32_t vk, int32_t, bool autoRepeat)
{
    // A repeat of a held key keeps the code of its first down.
    int32_t key = DownCode(vk);
    if (key < 0 && !MappedKey(vk, &key))
        return;
    IOMessageInput& m = g_IOMessage;
    if (vk >= 0 && vk < IO_KEY_COUNT)
        m.keyDownCode[vk] = uint16_t(key + 1);
    m.previousKey = m.currentKey;
    m.currentKey = key;
    m.lastKey = key;
    if (!m.keyHeld[key] && !autoRepeat)
        m.keyPressed[key] = 1;
    m.keyHeld[key] = 1;
}

void IO_OnKeyUp(int32_t vk, int32_t)
{
    int32_t key = DownCode(vk);
    if (key < 0 && !MappedKey(vk, &key))
        return;
    IOMessageInput& m = g_IOMessage;
    if (vk >= 0 && vk < IO_KEY_COUNT)
        m.keyDownCode[vk] = 0;
    if (m.currentKey == key) {
        // With another key still held, that key is the one held now.
        const bool previousHeld = m.previousKey >= 0 && m.previousKey < IO_KEY_COUNT && m.keyHeld[m.previousKey];
        m.currentKey = previousHeld && m.previousKey != key ? m.previousKey : 0;
    }
    m.keyHeld[key] = 0;
    m.keyReleased[key] = 1;
}

void IO_OnChar(uint32_t code)
{
    IOMessageInput& m = g_IOMessage;
    int32_t& length = g_IOKeyboardStringLength;
    m.lastChar = int32_t(code);
    if (length >= IO_KEYBOARD_STRING_SIZE - 2) {
        m.keyboardString[0] = m.keyboardString[length - 1];
        length = 1;
    }
    if (code == kBackspace) {
        if (length > 0)
            --length;
    } else if (code >= 32) {
        m.keyboardString[length++] = int32_t(code);
    }
    m.keyboardString[length] = 0;
}

void IO_OnMouseMove(int32_t x, int32_t y)
{
    g_IOMessage.x = x;
    g_IOMessage.y = y;
}

void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y)
{
    if (button < 1 || button > IO_MOUSE_BUTTONS)
        return;
    IOMessageInput& m = g_IOMessage;
    m.mouseLastButton = button;
    m.mouseButton = button;
    if (!m.mouseHeld[button - 1])
        m.mousePressed[button - 1] = 1;
    m.mouseHeld[button - 1] = 1;
    if (button == 1) {
        SetMouseTouch(x, y, kTouchDown);
        g_IOTouchPressed = g_IOTouchMessage[0];
    }
}

void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y)
{
    if (button < 1 || button > IO_MOUSE_BUTTONS)
        return;
    IOMessageInput& m = g_IOMessage;
    m.mouseButton = 0;
    m.mouseHeld[button - 1] = 0;
    // The pressed flag stays: a click between two frames is pressed and released in the next one.
    m.mouseReleased[button - 1] = 1;
    if (button == 1)
        SetMouseTouch(x, y, 0);
}

void IO_OnWheelUp(bool* handled)
{
    g_IOMessage.wheelUp = 1;
    *handled = true;
}

void IO_OnWheelDown(bool* handled)
{
    g_IOMessage.wheelDown = 1;
    *handled = true;
}
