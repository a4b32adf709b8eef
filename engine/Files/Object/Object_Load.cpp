#include "Files/Object/Object_Load.h"

void Object_InitTable() {}

bool Object_LoadChunk(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}

bool Object_Prepare()
{
    return true;
}
