#include "Files/AnimCurve/AnimCurve_Load.h"

bool AnimCurve_LoadChunk(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}
