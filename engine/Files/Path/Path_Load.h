// The path table's part in loading the game data; filled by the paths issue.
#pragma once

#include <cstdint>

void Path_FreeAll();
bool Path_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
