#include "Files/TimeLine/TimeLine_Load.h"

void TimeLine_FreeAll() {}

bool TimeLine_LoadChunk(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}

bool TimeLine_Prepare()
{
    return true;
}
