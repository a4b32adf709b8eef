#include "Files/Sprite/Sprite_Load.h"

void Sprite_ClearTable() {}

bool Sprite_LoadChunk(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}

void Sprite_InitTextures() {}
