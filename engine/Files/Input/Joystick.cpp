/*
 * Asks the host whether joysticks 0 and 1 answer and keeps the result as two presence bits,
 * leaving the other bits alone.
 */
#include "Files/Input/Joystick.h"

#include "host/input/Joysticks.h"

JoystickState g_Joystick;

void Joystick_TestPresence()
{
    const uint32_t bits[2] = {JOYSTICK_PRESENT_1, JOYSTICK_PRESENT_2};
    for (uint32_t id = 0; id < 2; ++id) {
        if (host::JoyGetPos(id) == host::JOYERR_NOERROR)
            g_Joystick.presence |= bits[id];
        else
            g_Joystick.presence &= ~bits[id];
    }
}

void Joystick_Enumerate()
{
    if (g_Joystick.used)
        Joystick_TestPresence();
}
