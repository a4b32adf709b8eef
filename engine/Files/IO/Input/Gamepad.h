// The gamepads as the keyboard and mouse code call them. Stand-ins until the
// gamepad device, pad table and back ends are built.
#pragma once

#include <cstdint>

// Polls the pads once a frame (not while raw playback replays).
void Gamepad_Update();
void Gamepad_Shutdown();
// Window creation: builds the DirectInput pads before the window exists.
void DInput_CreatePads();
// Window creation, last step: the devices set up, or -1 with DirectInput off.
int32_t DInput_Init();
// WM_DEVICECHANGE.
void XInput_Rescan();
void DInput_Rescan();
