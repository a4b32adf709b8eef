// The row tables of the ds family's binding files, in the order DS_Init
// registers them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_DataStructuresCommonRows;
extern const std::span<const BuiltinRow> g_DataStructuresStackRows;
extern const std::span<const BuiltinRow> g_DataStructuresQueueRows;
extern const std::span<const BuiltinRow> g_DataStructuresListRows;
extern const std::span<const BuiltinRow> g_DataStructuresMapRows;
extern const std::span<const BuiltinRow> g_DataStructuresMapSecureRows;
extern const std::span<const BuiltinRow> g_DataStructuresPriorityRows;
extern const std::span<const BuiltinRow> g_DataStructuresGridRows;
