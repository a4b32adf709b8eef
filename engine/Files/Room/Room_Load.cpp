/*
 * Ignores its arguments; the chunk load and the preparation simply report success.
 */
#include "Files/Room/Room_Load.h"

void Room_InitTable() {}

bool Room_LoadChunk(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}

void Room_SetLastInstanceId(int32_t) {}

void Room_SetLastTileId(int32_t) {}

bool Room_Prepare()
{
    return true;
}
