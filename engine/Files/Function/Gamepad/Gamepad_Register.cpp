#include "Files/Function/Gamepad/Gamepad_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Gamepad/Gamepad_Rows.h"
#include "Files/Input/Gamepad.h"
#include "Files/Input/GamepadMapping.h"

void Gamepad_RegisterFunctions()
{
    Function_AddRows(g_GamepadRows);
    // Input first: the mappings are then read from the started game-controller
    // subsystem rather than from one started and stopped again for them.
    XInput_Load();
    GamepadMapping_AddStartupSources();
}
