// The interpreter's side of the try hooks that bytecode calls as builtins.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

// Pushes a try record on the running frame; args is the hook's argument array.
void VMTry_Hook(int32_t catchPc, int32_t finallyPc, RValue* args);
// Pops the running frame's innermost try record, restoring self and other.
void VMTry_Unhook();
// Forgets the chosen handler state.
void VMTry_FinishCatch();
// The handler search of a throw: true when a handler was chosen.
bool VM_FindHandler();
// True when some run has a try record with a catch or finally target.
bool VM_HasActiveHandler();
