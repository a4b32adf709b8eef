// The room index the last game values read from a saved game name as the
// room in play; the rooms section makes it current.
#pragma once

#include <cstdint>

extern int32_t g_LoadedRoomIndex;
