// Game controllers: SDL2's joystick and game-controller subsystems as the
// raw devices under the engine's pad table. XInput-class pads (XInput.h) are
// read through SDL2's fixed controller layout; every other controller is a
// raw pad (RawPads.h).
#pragma once

#include <string>

namespace host {

// Starts the subsystems once; false (and nothing started) when they cannot start.
bool Input_Start();
bool Input_IsStarted();
// Closes every open device and stops the subsystems.
void Input_Stop();
// Reads the devices' current values and follows devices that came or went.
void Input_Update();
// True once for every batch of devices that came or went since the last call;
// the window backend then posts WM_DEVICECHANGE.
bool Input_TakeDeviceChanges();
// The controller mappings SDL2 carries, one line each ("GUID,name,key:value,...").
std::string Input_ControllerMappings();

}  // namespace host
