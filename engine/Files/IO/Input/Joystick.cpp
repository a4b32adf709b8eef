/*
 * The device-change rescan of the legacy joysticks has no effect.
 */
#include "Files/IO/Input/Joystick.h"

void Joystick_Enumerate() { }
