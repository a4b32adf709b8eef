// The object table's part in loading the game data.
#pragma once

#include <cstdint>

// Frees the objects of an earlier game and starts an empty table.
void Object_InitTable();
// Reads OBJT: the objects, their parents and inherited events, then the internal object.
bool Object_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
bool Object_Prepare();
