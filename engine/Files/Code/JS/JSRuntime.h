// The runtime functions of the JS-style object model that compiled code and
// bytecode call as builtins ("@@NewLXLArray@@", "@@typeof@@", "@@new@@"...).
#pragma once

#include <cstdint>

// Registers them, with the exception hooks, in their fixed order.
void JSRuntime_RegisterBuiltins();

// The slot id of the member that marks a static struct as initialised; -1
// until the interpreter resolves it.
extern int32_t g_StaticInitialisedSlot;
