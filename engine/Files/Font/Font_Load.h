// The font table's part in loading the game data.
#pragma once

#include <cstdint>

// Starts the font rasteriser (once) and empties the font table.
void Font_Init();
// Reads the FONT chunk into the font table.
bool Font_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
// Once every chunk is read (FONT may come before TPAG): fails the load unless
// each loaded font's texture page entry is one of TPAG's.
void Font_CheckEntries();
