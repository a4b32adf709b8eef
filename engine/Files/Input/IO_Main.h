// The input subsystem's keyboard and mouse: the handlers the window procedure
// calls, the once-a-frame update, the queries and the setters behind the
// builtin variables, and the clears. Main thread only.
#pragma once

#include <cstdint>

// Modifier bits the window procedure passes with a key (the handlers ignore them).
constexpr int32_t IO_MODIFIER_SHIFT = 1;
constexpr int32_t IO_MODIFIER_ALT = 2;
constexpr int32_t IO_MODIFIER_CONTROL = 4;

// Message side: called by the window procedure.
void IO_OnKeyDown(int32_t vk, int32_t modifiers, bool autoRepeat);
void IO_OnKeyUp(int32_t vk, int32_t modifiers);
void IO_OnChar(uint32_t code);
// WM_MOUSEMOVE: the window position of mouse device 0.
void IO_OnMouseMove(int32_t x, int32_t y);
void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y);
void IO_OnWheelUp(bool* handled);
void IO_OnWheelDown(bool* handled);

// Start-up, frame and shutdown.
void IO_Init();
void IO_Update();
void IO_StartFrame();
void IO_Shutdown();
// The main loop, before each frame: the touch table's message side becomes its frame side.
void IO_CopyTouchSnapshot();
// Early initialisation: the message side of the touch table is emptied.
void IO_ClearTouchMessages();

// Queries of the frame side; 0 for anything out of range.
uint8_t IO_KeyDown(int32_t key);
uint8_t IO_KeyPressed(int32_t key);
uint8_t IO_KeyReleased(int32_t key);
uint8_t IO_MouseButtonDown(int32_t button, int32_t device);
uint8_t IO_MouseButtonPressed(int32_t button, int32_t device);
uint8_t IO_MouseButtonReleased(int32_t button, int32_t device);
uint8_t IO_WheelUp(int32_t device);
uint8_t IO_WheelDown(int32_t device);
// The raw window position of mouse device 0..9; 0 for any other device.
int32_t IO_DeviceRawX(int32_t device);
int32_t IO_DeviceRawY(int32_t device);
// Where the device's finger is in this frame for touch tracking: the raw
// position, or for device 0 the place of a click that came and went since
// the last frame.
void IO_TouchPlace(int32_t device, int32_t* x, int32_t* y);
// Per code, the keys (and with buttons the mouse buttons) as the system holds
// them now, whatever window has the focus: read at a frame's first question
// and again after many, so that the answers of one step mostly share a read.
const bool* IO_DirectKeys(bool buttons);
void IO_ForgetDirectKeys();
// The mapped code; a code outside 0..255 comes back unchanged.
int32_t IO_GetKeyMap(int32_t code);

// The builtin variables.
int32_t IO_GetKeyboardKey();
void IO_SetKeyboardKey(int32_t key);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
int32_t IO_GetLastChar();
void IO_SetLastChar(const char* text);
// The typed characters as UTF-8 (a buffer that the next call overwrites).
const char* IO_GetKeyboardString();
// Null empties the string.
void IO_SetKeyboardString(const char* text);
int32_t IO_GetMouseButton(int32_t device);
void IO_SetMouseButton(int32_t button, int32_t device);
int32_t IO_GetMouseLastButton(int32_t device);
void IO_SetMouseLastButton(int32_t button, int32_t device);

// Clears.
void IO_Clear();
void IO_ClearKeys();
void IO_ClearKey(int32_t key);
void IO_ClearMouseDevice(int32_t device);
void IO_ClearMouseButton(int32_t button, int32_t device);
// The mouse's touch ends where it is, a click that came and went since the
// last frame with it: the button that made it is forgotten (the focus went).
void IO_ClearMouseTouch();
void IO_SetKeyMap(int32_t code, int32_t mapped);
void IO_ResetKeyMap();
