// The path table's part in loading the game data: PATH's reader and the
// table's release.
#pragma once

#include <cstdint>

// Frees every path and the table; also the release when the game data goes.
void Path_FreeAll();
bool Path_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
