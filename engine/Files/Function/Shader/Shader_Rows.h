// The row tables of the shader family's binding files, in the order the
// family registers them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_ShaderChoiceRows;
extern const std::span<const BuiltinRow> g_ShaderInfoRows;
extern const std::span<const BuiltinRow> g_ShaderUniformsRows;
extern const std::span<const BuiltinRow> g_ShaderTexturesRows;
