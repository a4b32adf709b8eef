// The step stage's keyboard, joystick and mouse event groups.
#pragma once

void HandleKeyboard();
void HandleJoystick();
void HandleMouse();
// Touch gestures; none are recognised yet.
void Gesture_Update();
