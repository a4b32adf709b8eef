// The two legacy joysticks. Stand-in until their events are built.
#pragma once

// WM_DEVICECHANGE: tests which joysticks are present again.
void Joystick_Enumerate();
