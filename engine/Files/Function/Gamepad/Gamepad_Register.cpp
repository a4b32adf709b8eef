#include "Files/Function/Gamepad/Gamepad_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Gamepad/Gamepad_Rows.h"
#include "Files/Input/Gamepad.h"
#include "Files/Input/GamepadMapping.h"

namespace {

// The database outlives the builtin table, and the pads point into it: a
// later registration in the process (another load of game data) finds the
// start-up mappings there already.
bool g_StartupSourcesAdded = false;

}  // namespace

void Gamepad_RegisterFunctions()
{
    Function_AddRows(g_GamepadRows);
    // Input first: the mappings are then read from the started game-controller
    // subsystem rather than from one started and stopped again for them.
    XInput_Load();
    if (g_StartupSourcesAdded)
        return;
    g_StartupSourcesAdded = true;
    GamepadMapping_AddStartupSources();
}
