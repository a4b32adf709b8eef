// The background table's part in loading the game data: BGND's reader, the
// textures and the table's queries. Nothing is read until backgrounds are
// built: the table stays empty.
#pragma once

#include <cstdint>

void Background_FreeAll();
bool Background_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
void Background_InitTextures();

// True when the background table holds a background at that index.
bool Background_Exists(int32_t index);
// The size of a background's image; 0 when there is none.
int32_t Background_GetWidth(int32_t index);
int32_t Background_GetHeight(int32_t index);
