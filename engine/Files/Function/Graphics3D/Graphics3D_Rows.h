// The row tables of the 3-D family's binding files, in the order the family
// registers them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_Graphics3DMatrixRows;
extern const std::span<const BuiltinRow> g_Graphics3DGPUStateRows;
extern const std::span<const BuiltinRow> g_Graphics3DLightsRows;
