/*
 * An empty pause hook, so a call to it has no effect.
 */
#include "Win32/WindowHooks.h"

void Platform_RegisterPause() {}
