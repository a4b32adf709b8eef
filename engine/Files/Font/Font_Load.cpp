#include "Files/Font/Font_Load.h"

void Font_ResetTable() {}

bool Font_LoadChunk(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}
