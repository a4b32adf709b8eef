// Queries of the frame side and the setters behind the builtin variables.
#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"

namespace {

bool ValidKey(int32_t key)
{
    return key >= 0 && key < IO_KEY_COUNT;
}

bool ValidDevice(int32_t device)
{
    return device >= 0 && device < IO_MOUSE_DEVICES;
}

// Buttons count from 1; 0 is the value for no button and is refused, so the setters below cannot
// clear a button.
bool ValidButton(int32_t button)
{
    return button >= 1 && button <= IO_MOUSE_BUTTONS;
}

uint8_t KeyFlag(const uint8_t* flags, int32_t key)
{
    return ValidKey(key) ? flags[key] : 0;
}

uint8_t ButtonFlag(const uint8_t* flags, int32_t button, int32_t device)
{
    if (!ValidButton(button) || !ValidDevice(device))
        return 0;
    // Five slots per device, buttons from 1: device 2, button 3 reads index 2 * 5 + 3 - 1 = 12.
    return flags[device * IO_MOUSE_BUTTONS + button - 1];
}

// Up to 4 bytes per character and the terminator.
char g_KeyboardStringText[IO_KEYBOARD_STRING_SIZE * 4];

}  // namespace

uint8_t IO_KeyDown(int32_t key)
{
    return KeyFlag(g_IOFrame.keyHeld, key);
}

uint8_t IO_KeyPressed(int32_t key)
{
    return KeyFlag(g_IOFrame.keyPressed, key);
}

uint8_t IO_KeyReleased(int32_t key)
{
    return KeyFlag(g_IOFrame.keyReleased, key);
}

uint8_t IO_MouseButtonDown(int32_t button, int32_t device)
{
    return ButtonFlag(g_IOFrame.mouseHeld, button, device);
}

uint8_t IO_MouseButtonPressed(int32_t button, int32_t device)
{
    return ButtonFlag(g_IOFrame.mousePressed, button, device);
}

uint8_t IO_MouseButtonReleased(int32_t button, int32_t device)
{
    return ButtonFlag(g_IOFrame.mouseReleased, button, device);
}

uint8_t IO_WheelUp(int32_t device)
{
    return ValidDevice(device) ? g_IOFrame.wheelUp[device] : 0;
}

uint8_t IO_WheelDown(int32_t device)
{
    return ValidDevice(device) ? g_IOFrame.wheelDown[device] : 0;
}

int32_t IO_DeviceRawX(int32_t device)
{
    return ValidDevice(device) ? g_IOFrame.deviceX[device] : 0;
}

int32_t IO_DeviceRawY(int32_t device)
{
    return ValidDevice(device) ? g_IOFrame.deviceY[device] : 0;
}

// Both outputs are written in every case; a device out of range gets 0, 0.
void IO_TouchPlace(int32_t device, int32_t* x, int32_t* y)
{
    if (device == 0 && g_IOClickPlace.made) {
        *x = g_IOClickPlace.x;
        *y = g_IOClickPlace.y;
        return;
    }
    *x = IO_DeviceRawX(device);
    *y = IO_DeviceRawY(device);
}

int32_t IO_GetKeyMap(int32_t code)
{
    // Only the incoming code is checked. The mapped value may lie outside the key range, which is
    // why the key handlers test it before using it as an index.
    return ValidKey(code) ? g_IOKeyMap[code] : code;
}

int32_t IO_GetKeyboardKey()
{
    return g_IOFrame.currentKey;
}

// Changes the frame side only, so the next IO_StartFrame replaces it with the message side's
// current key. A key out of range is ignored.
void IO_SetKeyboardKey(int32_t key)
{
    if (ValidKey(key))
        g_IOFrame.currentKey = key;
}

int32_t IO_GetLastKey()
{
    return g_IOFrame.lastKey;
}

void IO_SetLastKey(int32_t key)
{
    if (!ValidKey(key))
        return;
    // Written to both sides, or the next IO_StartFrame would bring the old key back.
    g_IOFrame.lastKey = key;
    g_IOMessage.lastKey = key;
    // The frame side's current key stays for this frame; the next IO_StartFrame makes it 0 unless
    // another key goes down first.
    g_IOMessage.currentKey = 0;
}

int32_t IO_GetLastChar()
{
    return g_IOFrame.lastChar;
}

// The text's first character; a first byte that starts no character stands for
// itself (a Latin-1 text's own letter).
void IO_SetLastChar(const char* text)
{
    // A null text sets 0.
    int32_t code = 0;
    if (text) {
        const char* cursor = text;
        bool valid = true;
        const uint32_t first = UTF8_GetValidChar(&cursor, &valid);
        // The cast to unsigned char matters where char is signed: a lone byte 0xE9 must give 233,
        // not a negative code.
        code = int32_t(valid ? first : uint32_t(static_cast<unsigned char>(text[0])));
    }
    g_IOFrame.lastChar = code;
    g_IOMessage.lastChar = code;
}

const char* IO_GetKeyboardString()
{
    // UTF8_PutChar moves this pointer along. At most 1024 characters of 4 bytes are written, 4096
    // in all, which leaves room for the zero in the 4100-byte buffer.
    char* out = g_KeyboardStringText;
    // Bounded as well: a recording read back may lack the terminating zero.
    for (int32_t i = 0; i < IO_KEYBOARD_STRING_SIZE - 1 && g_IOFrame.keyboardString[i] != 0; ++i)
        UTF8_PutChar(&out, UTF8_Encodable(uint32_t(g_IOFrame.keyboardString[i])));
    *out = '\0';
    return g_KeyboardStringText;
}

// Bytes that start no character become U+FFFD, so that the string holds no
// zero before its length and what is typed next shows after it.
void IO_SetKeyboardString(const char* text)
{
    int32_t length = 0;
    // Stops at 1024 characters so that the last element is free for the zero; longer text is cut.
    // Null and empty text both leave length 0.
    while (text && *text && length < IO_KEYBOARD_STRING_SIZE - 1) {
        bool valid = true;
        g_IOFrame.keyboardString[length++] = int32_t(UTF8_GetValidChar(&text, &valid));
    }
    g_IOFrame.keyboardString[length] = 0;
    // IO_OnChar appends at this shared count: after "abc" it is 3, and the next typed character
    // goes to index 3.
    g_IOKeyboardStringLength = length;
    // The message side needs the same text, since IO_StartFrame copies its string over the frame
    // side's.
    memcpy(g_IOMessage.keyboardString, g_IOFrame.keyboardString, sizeof(g_IOMessage.keyboardString));
}

int32_t IO_GetMouseButton(int32_t device)
{
    return ValidDevice(device) ? g_IOFrame.mouseButton[device] : 0;
}

// Frame side only: for device 0 the value lasts until the next IO_StartFrame, which does not touch
// the other devices.
void IO_SetMouseButton(int32_t button, int32_t device)
{
    if (ValidButton(button) && ValidDevice(device))
        g_IOFrame.mouseButton[device] = button;
}

int32_t IO_GetMouseLastButton(int32_t device)
{
    return ValidDevice(device) ? g_IOFrame.mouseLastButton[device] : 0;
}

// Lasts as long as IO_SetMouseButton's value does, for the same reason.
void IO_SetMouseLastButton(int32_t button, int32_t device)
{
    if (ValidButton(button) && ValidDevice(device))
        g_IOFrame.mouseLastButton[device] = button;
}
