#include "Files/IO/IO_Events.h"

void HandleKeyboard() {}

void HandleJoystick() {}

void HandleMouse() {}
