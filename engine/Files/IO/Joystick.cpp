/*
 * Joystick_Enumerate has an empty body and touches no state.
 */
#include "Files/IO/Joystick.h"

void Joystick_Enumerate() {}
