// The two legacy joysticks: whether the game uses their events, and which are present.
#pragma once

#include <cstdint>

// Presence word bits: joystick 1, joystick 2, and "test presence at the next poll".
constexpr uint32_t JOYSTICK_PRESENT_1 = 0x1;
constexpr uint32_t JOYSTICK_PRESENT_2 = 0x2;
constexpr uint32_t JOYSTICK_RETEST = 0x10000;

struct JoystickState {
    bool used = false;  // some object has a joystick event
    bool decided = false;  // used has been computed (once per run)
    uint32_t presence = JOYSTICK_RETEST;
};
extern JoystickState g_Joystick;

// Sets or clears both presence bits from the joysticks now attached.
void Joystick_TestPresence();
// WM_DEVICECHANGE: tests which joysticks are present again (when their events are used).
void Joystick_Enumerate();
