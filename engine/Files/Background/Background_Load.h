// The background table's part in loading the game data; filled by the backgrounds issue.
#pragma once

#include <cstdint>

void Background_FreeAll();
bool Background_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
void Background_InitTextures();
