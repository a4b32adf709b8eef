// The room table's part in loading the game data.
#pragma once

#include <cstdint>

// Deletes the stored rooms of an earlier game and empties the table.
void Room_InitTable();
// Reads ROOM: one stored room per slot.
bool Room_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
// Once ROOM is read, fails the load unless every entry of the game header's
// room order is a slot of the room table (GEN8 and ROOM may come in either order).
void Room_CheckOrder();
void Room_SetLastInstanceId(int32_t id);
void Room_SetLastTileId(int32_t id);
bool Room_Prepare();
