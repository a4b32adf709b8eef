// The room table's part in loading the game data; filled by the rooms issue.
#pragma once

#include <cstdint>

void Room_InitTable();
bool Room_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
void Room_SetLastInstanceId(int32_t id);
void Room_SetLastTileId(int32_t id);
bool Room_Prepare();
