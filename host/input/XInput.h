// The four XInput user slots over SDL2's game controllers: an XInput-class
// pad takes the lowest free slot when it is seen and leaves it when it goes.
#pragma once

#include <cstdint>

namespace host {

inline constexpr int32_t XUSER_MAX_COUNT = 4;

// Button word bits.
inline constexpr uint16_t XINPUT_GAMEPAD_DPAD_UP = 0x0001;
inline constexpr uint16_t XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
inline constexpr uint16_t XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
inline constexpr uint16_t XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
inline constexpr uint16_t XINPUT_GAMEPAD_START = 0x0010;
inline constexpr uint16_t XINPUT_GAMEPAD_BACK = 0x0020;
inline constexpr uint16_t XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
inline constexpr uint16_t XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
inline constexpr uint16_t XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
inline constexpr uint16_t XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
inline constexpr uint16_t XINPUT_GAMEPAD_A = 0x1000;
inline constexpr uint16_t XINPUT_GAMEPAD_B = 0x2000;
inline constexpr uint16_t XINPUT_GAMEPAD_X = 0x4000;
inline constexpr uint16_t XINPUT_GAMEPAD_Y = 0x8000;

// Sticks -32768 .. 32767 with y up positive; triggers 0 .. 255.
struct XInputGamepad {
    uint16_t buttons;
    uint8_t leftTrigger;
    uint8_t rightTrigger;
    int16_t thumbLX;
    int16_t thumbLY;
    int16_t thumbRX;
    int16_t thumbRY;
};

// False when no pad is in the slot.
bool XInputGetState(int32_t user, XInputGamepad* state);
// Motor speeds 0 .. 65535; false when no pad is in the slot.
bool XInputSetState(int32_t user, uint16_t leftMotor, uint16_t rightMotor);
// Which device is in the slot: a number that changes whenever another device
// takes the slot (a pad that waited for a free slot, say); 0 when it is empty.
uint32_t XInputDeviceSerial(int32_t user);
// The device subtype (1 gamepad, 2 wheel, ... 19 arcade pad, 0 other).
bool XInputGetCapabilities(int32_t user, uint8_t* subtype);

}  // namespace host
