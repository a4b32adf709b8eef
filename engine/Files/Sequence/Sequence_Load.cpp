#include "Files/Sequence/Sequence_Load.h"

bool Sequence_LoadChunk(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}

bool Sequence_Prepare()
{
    return true;
}

void Room_AddSequenceLayer(CRoom*, const uint8_t*, int32_t) { }
