/*
 * Keeps the pads by slot number, and resizes, looks up and walks that table. A slot inside it can
 * still be null, so a lookup's result needs a check.
 */
#include "Files/Input/GamepadDevice.h"
#include "Platform/Console.h"

std::vector<GamepadDevice*> g_Gamepads;

void Gamepad_SetCount(int32_t count)
{
    g_pOutputConsole->Output("Attempting to set gamepadcount to %d\n", count);
    if (count < 0 || size_t(count) == g_Gamepads.size())
        return;
    // Growing adds null slots; the pads already there keep their numbers.
    g_Gamepads.resize(size_t(count), nullptr);
}

GamepadDevice* Gamepad_Get(int32_t slot)
{
    if (slot < 0 || size_t(slot) >= g_Gamepads.size())
        return nullptr;
    return g_Gamepads[size_t(slot)];
}

void Gamepad_RepostDiscovered()
{
    for (size_t slot = 0; slot < g_Gamepads.size(); ++slot) {
        if (g_Gamepads[slot] && g_Gamepads[slot]->connected)
            Gamepad_PostConnection(int32_t(slot), true);
    }
}
