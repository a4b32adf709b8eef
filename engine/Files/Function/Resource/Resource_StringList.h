// A builtin argument read as a list of texts: a string, or the string
// elements of an array.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

// The texts belong to the argument values; the caller frees the list with
// MemoryManager_Free. Null, after a line on the debug console naming the
// builtin and the argument's position from 1, for an array without items or
// an argument that is neither array nor string.
const char** Arg_GetStringList(const RValue* args, int index, const char* builtin, int32_t* count);
