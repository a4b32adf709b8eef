// The one signature every builtin function has, and the row a family
// registers it by.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

using BuiltinFunction = void (*)(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// A second body for a builtin on a hot road of compiled code: it reads the
// caller's argument pointers in place, and returns false, having done
// nothing, for arguments it leaves to the row's own body.
using BuiltinArgvFunction = bool (*)(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue** argv);

constexpr int32_t BUILTIN_ANY_ARGUMENTS = -1;

// A row the interpreter may call in the light way: the builtin cannot
// raise but by an error report, collect, or call back into script code but
// through its arguments' conversion, and reads no argument as text.
constexpr uint32_t BUILTIN_LIGHT = 1;

// A builtin as its family registers it; the rows of a binding file close it.
struct BuiltinRow {
    const char* name;
    BuiltinFunction function;
    int32_t argc;  // BUILTIN_ANY_ARGUMENTS: any number
    uint32_t flags;  // BUILTIN_LIGHT or 0
};

// The in-place body of a registered row, named as the row is.
struct BuiltinArgvRow {
    const char* name;
    BuiltinArgvFunction function;
};
