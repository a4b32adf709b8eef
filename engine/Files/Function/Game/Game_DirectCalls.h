// The game-control builtins that compiled code calls directly, without the
// builtin table.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

class CInstance;

// The exit code is the first argument when there is one.
void LXL_game_end(int32_t argc, RValue** args);
void LXL_instance_destroy(VXObjectBase* self, VXObjectBase* other, int32_t argc, RValue** args);
bool LXL_instance_exists(VXObjectBase* self, VXObjectBase* other, int32_t target);
bool LXL_position_meeting(VXObjectBase* self, VXObjectBase* other, float x, float y, int32_t obj);
// The first instance of obj at (x, y), or null for noone.
CInstance* LXL_collision_point(VXObjectBase* self, VXObjectBase* other, float x, float y, int32_t obj, bool prec,
                               bool notme);
