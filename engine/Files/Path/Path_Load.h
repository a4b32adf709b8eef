// The path table's part in loading the game data: PATH's reader and the
// table's release. Nothing is read until paths are built: the chunk is read past.
#pragma once

#include <cstdint>

void Path_FreeAll();
bool Path_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
