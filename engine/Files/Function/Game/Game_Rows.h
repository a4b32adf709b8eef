// The row tables of the game-control family's binding files, in the order
// the registrar adds them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_GameMovementRows;
extern const std::span<const BuiltinRow> g_GameMotionPlanningRows;
extern const std::span<const BuiltinRow> g_GameCollisionRows;
extern const std::span<const BuiltinArgvRow> g_GameCollisionArgvRows;
extern const std::span<const BuiltinRow> g_GameInstanceRows;
extern const std::span<const BuiltinRow> g_GameActivationRows;
extern const std::span<const BuiltinRow> g_GameControlRows;
extern const std::span<const BuiltinRow> g_GameGeometryRows;
