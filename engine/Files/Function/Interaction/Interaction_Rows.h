// The row tables of the interaction family's binding files, in the order
// the registrar adds them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_InteractionDialogRows;
extern const std::span<const BuiltinRow> g_InteractionHighScoreRows;
extern const std::span<const BuiltinRow> g_InteractionDialogQueryRows;
extern const std::span<const BuiltinRow> g_InteractionFileDialogRows;
extern const std::span<const BuiltinRow> g_InteractionInputRows;
// The 22 gesture settings, at the end of the family.
extern const std::span<const BuiltinRow> g_InteractionGestureRows;
