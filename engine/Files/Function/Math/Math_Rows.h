// The row tables of the mathematics family's binding files, each one run of
// the family's registration order.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

// Type tests and names, and the method builtins among them.
extern const std::span<const BuiltinRow> g_MathTypeRows;
// Element reads and writes, one- and two-dimensional.
extern const std::span<const BuiltinRow> g_MathArrayAccessRows;
// Whole arrays: comparing, making, copying, resizing, editing, sorting.
extern const std::span<const BuiltinRow> g_MathArrayRows;
extern const std::span<const BuiltinRow> g_MathRandomRows;
// Arithmetic, trigonometry and the functions of argument lists.
extern const std::span<const BuiltinRow> g_MathArithmeticRows;
extern const std::span<const BuiltinRow> g_MathConvertRows;
extern const std::span<const BuiltinRow> g_MathStringRows;
// Distances, directions, dot products and angles, with the math epsilon's pair.
extern const std::span<const BuiltinRow> g_MathGeometryRows;
extern const std::span<const BuiltinRow> g_MathWeakRefRows;
