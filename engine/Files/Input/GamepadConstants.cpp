#include "Files/Input/GamepadDevice.h"

namespace {

constexpr int32_t kFirstConstant = 0x8000;
constexpr int32_t kFirstButton = 0x8001;
constexpr int32_t kLastButton = 0x8010;
constexpr int32_t kFirstAxis = 0x8011;
constexpr int32_t kLastAxis = 0x8014;

// 0x8001 (A) .. 0x8010 (d-pad right) as XInput's bits.
constexpr int32_t kXInputButtons[] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
// 0x8011 .. 0x8014: the y axes of XInput are up positive, the script's down.
constexpr int32_t kXInputAxes[] = {0, 1 | GAMEPAD_CODE_INVERT, 2, 3 | GAMEPAD_CODE_INVERT};

}  // namespace

int32_t Gamepad_MapButtonConstant(int32_t slot, int32_t code)
{
    if (code < kFirstConstant)
        return code;
    const bool known = code >= kFirstButton && code <= kLastButton;
    if (slot < GAMEPAD_XINPUT_SLOTS)
        return known ? kXInputButtons[code - kFirstButton] : 0;
    return known ? code - kFirstButton : code;
}

int32_t Gamepad_MapAxisConstant(int32_t slot, int32_t code)
{
    if (code < kFirstConstant)
        return code;
    const bool known = code >= kFirstAxis && code <= kLastAxis;
    if (slot < GAMEPAD_XINPUT_SLOTS)
        return known ? kXInputAxes[code - kFirstAxis] : 0;
    return known ? code - kFirstAxis : code;
}
