// What a value is, as the type builtins ask it: a matrix, and the name
// instanceof gives an object.
#pragma once

#include "Files/Code/Value/RValue.h"

// A 4x4 matrix value, or an array of 16 elements that are all reals or integers.
bool RValue_IsMatrix(const RValue* v);
// The name instanceof gives an object value: a struct's class name as
// scripts see it ("struct" for an anonymous one, "global" for the global
// object), "instance", "accessor", "function" or "weakref"; null for any
// other value.
const char* RValue_InstanceOfName(const RValue* v);
