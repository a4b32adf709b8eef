// The row tables of the time-source family's binding files, in the order
// the registrar adds them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_TimeSourceRows;
extern const std::span<const BuiltinRow> g_TimeBpmRows;
extern const std::span<const BuiltinRow> g_TimeCallLaterRows;
