// The one signature every builtin function has, and the row a family
// registers it by.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

using BuiltinFunction = void (*)(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

constexpr int32_t BUILTIN_ANY_ARGUMENTS = -1;

// A builtin as its family registers it; the rows of a binding file close it.
struct BuiltinRow {
    const char* name;
    BuiltinFunction function;
    int32_t argc;  // BUILTIN_ANY_ARGUMENTS: any number
    uint32_t flags;
};
