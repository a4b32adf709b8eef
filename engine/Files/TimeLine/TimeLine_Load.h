// The time-line table's part in loading the game data; filled by the time lines issue.
#pragma once

#include <cstdint>

void TimeLine_FreeAll();
bool TimeLine_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
bool TimeLine_Prepare();
