// The sequences' part in loading the game data; filled by the sequences issue.
#pragma once

#include <cstdint>

bool Sequence_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
bool Sequence_Prepare();
