// The sprite table's part in loading the game data.
#pragma once

#include <cstdint>

// Deletes every sprite and name before the chunks are read.
void Sprite_ClearTable();
// SPRT: a count and the offsets of the records; an offset of 0 leaves an empty slot.
bool Sprite_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
// Textures and own entries of every sprite, once the graphics device exists.
void Sprite_InitTextures();
