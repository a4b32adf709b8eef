// The gamepad back ends that fill the pad table: XInput pads in slots 0 to 3,
// DirectInput pads (every other controller) in slots 4 to 11.
#pragma once

#include <cstdint>

// XInput: loaded during builtin registration; a failure leaves it off.
void XInput_Load();
bool XInput_IsLoaded();
// Once per run, when XInput is not loaded: the console line that says so.
void Gamepad_WarnNoXInput();

// Window creation: builds the DirectInput pads before the window exists.
void DInput_CreatePads();
// Window creation, last step: the devices set up, or -1 (DirectInput off or
// unavailable). Ends with Gamepad_Init.
int32_t DInput_Init();
// The pad table: four XInput slots and n DirectInput slots (8, or 0 when off).
void Gamepad_Init(int32_t n);
// Polls the pads once a frame (not while raw playback replays).
void Gamepad_Update();
void Gamepad_Shutdown();
// WM_DEVICECHANGE.
void XInput_Rescan();
void DInput_Rescan();
// The DirectInput half of Gamepad_Update and Gamepad_Shutdown.
void DInput_Poll();
void DInput_Shutdown();
// Gamepad_Init's DirectInput step: the devices take pads, the pads take slots 4 to 4 + n - 1.
void DInput_FillSlots(int32_t n);
// Frees the eight DirectInput pads (the table no longer holds them).
void DInput_DestroyPads();
// XInput is loaded and the game data asks for its pads.
bool XInput_IsEnabled();
// The XInput half of Gamepad_Update.
void XInput_Poll();
