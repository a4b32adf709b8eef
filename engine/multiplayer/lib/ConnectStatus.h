// What one peer knows of a player's connection: kept by the back end, one
// per player, and read by Sync.
#pragma once

#include <cstdint>

struct ConnectStatus {
    uint32_t disconnected : 1;
    // The generation of the player's newest input; -1 at start.
    int32_t generation : 31;
    // The player's newest frame known here; -1 at start.
    int32_t last_frame;
};
static_assert(sizeof(ConnectStatus) == 8, "two 32-bit words");
