// What the SDL2 side of host/input shares within host/.
#pragma once

#include <SDL.h>

namespace host {

// A device index's joystick is served as an XInput pad (XInput-class product
// or an Xbox 360 / Xbox One controller to SDL2).
bool SdlInput_IsXInputClass(int deviceIndex);
// The device index of a joystick instance, or -1 when it is not attached.
int SdlInput_DeviceIndexOf(SDL_JoystickID id);
// An event that says a controller came, went or was remapped.
bool SdlInput_IsDeviceEvent(const SDL_Event& event);
// Called by Input_Update and Input_Stop: the XInput slots follow the devices.
void SdlXInput_Refresh();
void SdlXInput_CloseAll();
void SdlRawPads_CloseAll();
void SdlJoysticks_CloseAll();

}  // namespace host
