/*
 * Nothing is polled or created, and DInput_Init reports DirectInput as off.
 */
#include "Files/IO/Input/Gamepad.h"

void Gamepad_Update() { }

void Gamepad_Shutdown() { }

void DInput_CreatePads() { }

int32_t DInput_Init()
{
    return -1;
}

void XInput_Rescan() { }

void DInput_Rescan() { }
