#include "Files/Background/Background_Load.h"

void Background_FreeAll() {}

bool Background_LoadChunk(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}

void Background_InitTextures() {}
