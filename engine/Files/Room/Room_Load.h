// The room table's part in loading the game data.
#pragma once

#include <cstdint>

// Deletes the stored rooms of an earlier game and empties the table.
void Room_InitTable();
// Reads ROOM: one stored room per slot.
bool Room_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
void Room_SetLastInstanceId(int32_t id);
void Room_SetLastTileId(int32_t id);
bool Room_Prepare();
