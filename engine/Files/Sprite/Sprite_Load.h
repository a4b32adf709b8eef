// The sprite table's part in loading the game data; filled by the sprites issue.
#pragma once

#include <cstdint>

void Sprite_ClearTable();
bool Sprite_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
void Sprite_InitTextures();
