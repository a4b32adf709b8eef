// position_destroy and position_change: every live instance of the room whose
// mask holds the point.
#pragma once

#include <cstdint>

void Command_PositionDestroy(float x, float y);
void Command_PositionChange(float x, float y, int32_t objectIndex, bool performEvents);
