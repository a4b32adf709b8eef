#include "Files/Background/Background_Load.h"

void Background_FreeAll() { }

bool Background_LoadChunk(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}

void Background_InitTextures() { }

bool Background_Exists(int32_t)
{
    return false;
}

int32_t Background_GetWidth(int32_t)
{
    return 0;
}

int32_t Background_GetHeight(int32_t)
{
    return 0;
}
