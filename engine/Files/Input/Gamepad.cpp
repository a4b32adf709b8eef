/*
 * Joins the XInput and DirectInput halves in one pad table, g_Gamepads. Gamepad_Init sizes it
 * before either half fills its slots, and Gamepad_Update refreshes the host input before polling
 * both.
 */
#include "Files/Input/Gamepad.h"

#include <algorithm>

#include "Files/Input/GamepadDevice.h"
#include "Window/Window.h"
#include "host/input/Input.h"

namespace {

bool DirectInputOff()
{
    return g_WindowSettings.noDirectInput;
}

}  // namespace

void Gamepad_Init(int32_t n)
{
    Gamepad_SetCount(n + GAMEPAD_XINPUT_SLOTS);
    for (int32_t slot = 0; slot < GAMEPAD_XINPUT_SLOTS; ++slot) {
        delete g_Gamepads[size_t(slot)];
        g_Gamepads[size_t(slot)] = new GamepadDevice(16, 4);
    }
    if (!DirectInputOff())
        DInput_FillSlots(n);
    if (XInput_IsEnabled())
        XInput_Rescan();
}

void Gamepad_Update()
{
    host::Input_Update();
    if (!DirectInputOff())
        DInput_Poll();
    XInput_Poll();
}

void Gamepad_Shutdown()
{
    // Only the XInput slots are deleted here, because g_DInputPads owns the others.
    for (size_t slot = 0; slot < std::min<size_t>(g_Gamepads.size(), GAMEPAD_XINPUT_SLOTS); ++slot)
        delete g_Gamepads[slot];
    Gamepad_SetCount(0);
    if (!DirectInputOff())
        DInput_Shutdown();
    DInput_DestroyPads();
}
