// The font table's part in loading the game data; filled by the fonts issue.
#pragma once

#include <cstdint>

// Empties the font table and starts the font rasteriser.
void Font_ResetTable();
bool Font_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
