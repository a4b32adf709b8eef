/*
 * Holds an empty body for the pause hook: calling it changes nothing.
 */
#include "Win32/Window/WindowHooks.h"

void Platform_RegisterPause() { }
