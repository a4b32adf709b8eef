// Reading the OPTN chunk into the game's settings.
#pragma once

#include <cstdint>

void Option_SetDefaults();
// False when the new layout's version is not 2 (the chunk is then ignored).
bool Option_LoadChunk(const uint8_t* chunk, uint32_t size);
// Frees the stored string and the constants.
void Option_Free();
