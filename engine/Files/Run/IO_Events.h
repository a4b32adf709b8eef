// The step stage's keyboard, joystick and mouse event groups.
#pragma once

void HandleKeyboard();
void HandleJoystick();
void HandleMouse();
