// The object table's part in loading the game data; filled by the objects issue.
#pragma once

#include <cstdint>

void Object_InitTable();
bool Object_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
bool Object_Prepare();
