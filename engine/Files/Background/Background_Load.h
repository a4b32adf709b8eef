// The background table's part in loading the game data: the BGND reader
// and the textures of backgrounds that carry a bitmap of their own.
#pragma once

#include <cstdint>

// Fails the load with "Corrupt game data (BGND): ..." when a record, its
// name, its texture page entry or its frame table does not lie in the file.
// An entry at an odd offset ends it too.
bool Background_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
// Once every chunk is read: fails the load when a background's texture page
// entry is not one of TPAG's.
void Background_CheckEntries();
// Once the graphics device is up: every background's texture and entry.
void Background_InitTextures();
