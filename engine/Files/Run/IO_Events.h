// The step stage's keyboard, joystick and mouse event groups.
#pragma once

#include <cstdint>

void HandleKeyboard();
void HandleJoystick();
// The legacy joysticks' events, once a frame from HandleJoystick.
void Joystick_Poll();
// Mouse event subtype on every eligible instance of the objects that have it.
void Mouse_RunEventAll(int32_t subtype);
void HandleMouse();
