#include "Files/Path/Path_Load.h"

void Path_FreeAll() { }

bool Path_LoadChunk(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}
