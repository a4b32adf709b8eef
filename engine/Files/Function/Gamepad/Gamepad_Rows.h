// The row table of the gamepad family's binding file.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_GamepadRows;
