// Window messages with the ids and parameters of the engine's window
// procedure, and the virtual-key codes that key messages carry.
#pragma once

#include <cstdint>

namespace host {

// Defines the vocabulary that the input code, the message queue and the window procedures share:
// message ids, the flags and commands in their parameters, virtual-key codes, and helpers that
// pack two 16-bit values into one parameter and take them out again. The numbers are those of the
// Win32 API, so a procedure written for Windows can read these messages. The meaning of wParam and
// lParam depends on the message id.
class Window;

// One queued message.
struct Message {
    // Not owned. Null marks a message of the queue itself; otherwise the window may be destroyed
    // while the message waits, which is why MessageQueue_DropWindow exists.
    Window* window;
    uint32_t message;
    uintptr_t wParam;
    // Wide enough for a pointer, which WM_GETMINMAXINFO passes here.
    intptr_t lParam;
};

inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr uint32_t WM_NCACTIVATE = 0x0086;
inline constexpr uint32_t WM_NCLBUTTONUP = 0x00A2;
inline constexpr uint32_t WM_NCRBUTTONUP = 0x00A5;
inline constexpr uint32_t WM_NCMBUTTONUP = 0x00A8;
inline constexpr uint32_t WM_NCXBUTTONUP = 0x00AC;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
// wParam is the character: a whole Unicode code point for typed text, or a control code such as 3
// for Ctrl+C.
inline constexpr uint32_t WM_CHAR = 0x0102;
// Used in place of WM_KEYDOWN for a key pressed with Alt but without Control, and for F10.
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
// The high word of wParam is the signed wheel movement, and lParam holds screen coordinates,
// unlike the client coordinates of the move and button messages.
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
// Both extra buttons share this id; the high word of wParam tells them apart.
inline constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
inline constexpr uint32_t WM_XBUTTONUP = 0x020C;
inline constexpr uint32_t WM_SIZING = 0x0214;
inline constexpr uint32_t WM_DEVICECHANGE = 0x0219;
inline constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
inline constexpr uint32_t WM_IME_NOTIFY = 0x0282;

// WM_DEVICECHANGE: devices were added or removed.
inline constexpr uintptr_t DBT_DEVNODES_CHANGED = 0x0007;

// WM_SIZE kinds.
inline constexpr uintptr_t SIZE_RESTORED = 0;
inline constexpr uintptr_t SIZE_MINIMIZED = 1;
inline constexpr uintptr_t SIZE_MAXIMIZED = 2;

// WM_ACTIVATE states (low word of wParam).
inline constexpr uintptr_t WA_INACTIVE = 0;
inline constexpr uintptr_t WA_ACTIVE = 1;

// WM_SYSCOMMAND commands (wParam with its low four bits masked off).
inline constexpr uintptr_t SC_CLOSE = 0xF060;
// The default procedure sends this for a WM_SYSCHAR, with the character in lParam.
inline constexpr uintptr_t SC_KEYMENU = 0xF100;

// WM_SETCURSOR hit-test code of the client area.
inline constexpr intptr_t HTCLIENT = 1;

// WM_IME_NOTIFY: the candidate window opens.
inline constexpr uintptr_t IMN_OPENCANDIDATE = 5;

// Mouse message key flags (low word of wParam) and the extra buttons (high word).
inline constexpr uintptr_t MK_LBUTTON = 0x0001;
inline constexpr uintptr_t MK_RBUTTON = 0x0002;
inline constexpr uintptr_t MK_SHIFT = 0x0004;
inline constexpr uintptr_t MK_CONTROL = 0x0008;
inline constexpr uintptr_t MK_MBUTTON = 0x0010;
inline constexpr uintptr_t MK_XBUTTON1 = 0x0020;
inline constexpr uintptr_t MK_XBUTTON2 = 0x0040;
// A button number, not a flag: it is shifted into the high word, so XBUTTON2 arrives as 0x20000
// beside the MK_ flags.
inline constexpr uintptr_t XBUTTON1 = 1;
inline constexpr uintptr_t XBUTTON2 = 2;
// One notch of an ordinary wheel; finer wheels report fractions of it.
inline constexpr int32_t WHEEL_DELTA = 120;

// Key message lParam bits.
inline constexpr intptr_t KF_EXTENDED = intptr_t(1) << 24;
inline constexpr intptr_t KF_ALTDOWN = intptr_t(1) << 29;
// The key was already down before this message. It is set on auto-repeated presses and on every
// release.
inline constexpr intptr_t KF_REPEAT = intptr_t(1) << 30;
// Test it with a mask, not by the sign: where intptr_t has 64 bits, a value with this bit set is
// still positive.
inline constexpr intptr_t KF_UP = intptr_t(1) << 31;

// WM_GETMINMAXINFO: lParam points at this record; sizes are outer sizes.
struct Point {
    int32_t x;
    int32_t y;
};
// The procedure writes its answers into this record through the pointer in lParam, so the message
// has to be sent, not posted: the record must still exist when the procedure runs. The fields keep
// the order of the Win32 structure.
struct MinMaxInfo {
    Point reserved;
    Point maxSize;
    Point maxPosition;
    Point minTrackSize;
    Point maxTrackSize;
};

inline uint16_t LoWord(uintptr_t value)
{
    return uint16_t(value & 0xFFFF);
}
// Bits above the low 32 are ignored: 0x00020040 gives 2.
inline uint16_t HiWord(uintptr_t value)
{
    return uint16_t((value >> 16) & 0xFFFF);
}
// The signed coordinates packed into a mouse message's lParam.
inline int32_t LParamX(intptr_t lParam)
{
    // The cast to int16_t brings the sign back: 0xFFFB reads as -5, a position left of the client
    // area. Without it the value would be 65531.
    return int16_t(LoWord(uintptr_t(lParam)));
}
inline int32_t LParamY(intptr_t lParam)
{
    return int16_t(HiWord(uintptr_t(lParam)));
}
inline intptr_t MakeLParam(int32_t low, int32_t high)
{
    // Each half is cut to 16 bits before joining, or the sign bits of a negative low half would
    // overwrite the high one: (-5, 10) gives 0x000AFFFB. Values outside 16 bits lose their upper
    // bits.
    return intptr_t((uint32_t(uint16_t(low))) | (uint32_t(uint16_t(high)) << 16));
}

// Virtual-key codes.
inline constexpr uint8_t VK_LBUTTON = 0x01;
inline constexpr uint8_t VK_RBUTTON = 0x02;
inline constexpr uint8_t VK_MBUTTON = 0x04;
inline constexpr uint8_t VK_XBUTTON1 = 0x05;
inline constexpr uint8_t VK_XBUTTON2 = 0x06;
inline constexpr uint8_t VK_BACK = 0x08;
inline constexpr uint8_t VK_TAB = 0x09;
inline constexpr uint8_t VK_CLEAR = 0x0C;
inline constexpr uint8_t VK_RETURN = 0x0D;
// This code and the next two stand for either side of a modifier. Key messages carry them, while
// the key state is set through the side codes from VK_LSHIFT on.
inline constexpr uint8_t VK_SHIFT = 0x10;
inline constexpr uint8_t VK_CONTROL = 0x11;
// The Alt key.
inline constexpr uint8_t VK_MENU = 0x12;
inline constexpr uint8_t VK_PAUSE = 0x13;
// Caps Lock; whether the lock is on is bit 0 of its key state, not the down bit.
inline constexpr uint8_t VK_CAPITAL = 0x14;
inline constexpr uint8_t VK_ESCAPE = 0x1B;
inline constexpr uint8_t VK_SPACE = 0x20;
// Page Up; VK_NEXT is Page Down.
inline constexpr uint8_t VK_PRIOR = 0x21;
inline constexpr uint8_t VK_NEXT = 0x22;
inline constexpr uint8_t VK_END = 0x23;
inline constexpr uint8_t VK_HOME = 0x24;
inline constexpr uint8_t VK_LEFT = 0x25;
inline constexpr uint8_t VK_UP = 0x26;
inline constexpr uint8_t VK_RIGHT = 0x27;
inline constexpr uint8_t VK_DOWN = 0x28;
inline constexpr uint8_t VK_SELECT = 0x29;
inline constexpr uint8_t VK_PRINT = 0x2A;
inline constexpr uint8_t VK_EXECUTE = 0x2B;
inline constexpr uint8_t VK_SNAPSHOT = 0x2C;
inline constexpr uint8_t VK_INSERT = 0x2D;
inline constexpr uint8_t VK_DELETE = 0x2E;
inline constexpr uint8_t VK_HELP = 0x2F;
// Digits and letters have no constants: their codes are the characters '0' to '9' and 'A' to 'Z'.
inline constexpr uint8_t VK_LWIN = 0x5B;
inline constexpr uint8_t VK_RWIN = 0x5C;
inline constexpr uint8_t VK_APPS = 0x5D;
inline constexpr uint8_t VK_SLEEP = 0x5F;
// The ten number pad digits run on from here to 0x69, which KeyText_Character relies on.
inline constexpr uint8_t VK_NUMPAD0 = 0x60;
inline constexpr uint8_t VK_MULTIPLY = 0x6A;
inline constexpr uint8_t VK_ADD = 0x6B;
inline constexpr uint8_t VK_SEPARATOR = 0x6C;
inline constexpr uint8_t VK_SUBTRACT = 0x6D;
inline constexpr uint8_t VK_DECIMAL = 0x6E;
inline constexpr uint8_t VK_DIVIDE = 0x6F;
// The function keys are consecutive, so F4 is 0x70 + 3 and F24 is 0x70 + 23.
inline constexpr uint8_t VK_F1 = 0x70;
inline constexpr uint8_t VK_F4 = 0x73;
inline constexpr uint8_t VK_F10 = 0x79;
inline constexpr uint8_t VK_F24 = 0x87;
inline constexpr uint8_t VK_NUMLOCK = 0x90;
inline constexpr uint8_t VK_SCROLL = 0x91;
inline constexpr uint8_t VK_LSHIFT = 0xA0;
inline constexpr uint8_t VK_RSHIFT = 0xA1;
inline constexpr uint8_t VK_LCONTROL = 0xA2;
inline constexpr uint8_t VK_RCONTROL = 0xA3;
inline constexpr uint8_t VK_LMENU = 0xA4;
inline constexpr uint8_t VK_RMENU = 0xA5;
inline constexpr uint8_t VK_BROWSER_BACK = 0xA6;
inline constexpr uint8_t VK_BROWSER_FORWARD = 0xA7;
inline constexpr uint8_t VK_BROWSER_REFRESH = 0xA8;
inline constexpr uint8_t VK_BROWSER_STOP = 0xA9;
inline constexpr uint8_t VK_BROWSER_SEARCH = 0xAA;
inline constexpr uint8_t VK_BROWSER_FAVORITES = 0xAB;
inline constexpr uint8_t VK_BROWSER_HOME = 0xAC;
inline constexpr uint8_t VK_VOLUME_MUTE = 0xAD;
inline constexpr uint8_t VK_VOLUME_DOWN = 0xAE;
inline constexpr uint8_t VK_VOLUME_UP = 0xAF;
inline constexpr uint8_t VK_MEDIA_NEXT_TRACK = 0xB0;
inline constexpr uint8_t VK_MEDIA_PREV_TRACK = 0xB1;
inline constexpr uint8_t VK_MEDIA_STOP = 0xB2;
inline constexpr uint8_t VK_MEDIA_PLAY_PAUSE = 0xB3;
inline constexpr uint8_t VK_LAUNCH_MAIL = 0xB4;
inline constexpr uint8_t VK_LAUNCH_MEDIA_SELECT = 0xB5;
inline constexpr uint8_t VK_LAUNCH_APP1 = 0xB6;
inline constexpr uint8_t VK_LAUNCH_APP2 = 0xB7;
// The trailing comments on these codes show the plain and shifted characters on the US layout.
inline constexpr uint8_t VK_OEM_1 = 0xBA;  // ;:
inline constexpr uint8_t VK_OEM_PLUS = 0xBB;  // =+
inline constexpr uint8_t VK_OEM_COMMA = 0xBC;  // ,<
inline constexpr uint8_t VK_OEM_MINUS = 0xBD;  // -_
inline constexpr uint8_t VK_OEM_PERIOD = 0xBE;  // .>
inline constexpr uint8_t VK_OEM_2 = 0xBF;  // /?
inline constexpr uint8_t VK_OEM_3 = 0xC0;  // `~
inline constexpr uint8_t VK_OEM_4 = 0xDB;  // [{
inline constexpr uint8_t VK_OEM_5 = 0xDC;  // \|
inline constexpr uint8_t VK_OEM_6 = 0xDD;  // ]}
inline constexpr uint8_t VK_OEM_7 = 0xDE;  // '"
inline constexpr uint8_t VK_OEM_102 = 0xE2;  // the extra key beside left shift

}  // namespace host
