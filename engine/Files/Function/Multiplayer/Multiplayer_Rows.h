// The row table of the multiplayer family's binding file, in the family's
// registration order.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_MultiplayerRows;
