// The stored rooms by room index with their names, and the room order of the
// game header through which the room_goto_next family moves.
#pragma once

#include <cstdint>

class CRoom;

// The stored room, null outside the table or for an empty slot.
CRoom* Room_Get(int32_t index);
bool Room_Exists(int32_t index);
int32_t Room_Count();
// The largest instance id a stored room places on a first visit; 0 for none.
int32_t Room_LargestPlacedId();
// "<undefined>" outside the table or for an empty slot.
const char* Room_GetName(int32_t index);
// The first room whose name equals the text byte for byte, else -1.
int32_t Room_Find(const char* name);
// Ends of the room order; -1 when the order is empty.
int32_t Room_First();
int32_t Room_Last();
// The neighbours of a room in the order; -1 for an order of fewer than two rooms.
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
// An empty room "__newroom<index>"; its index.
int32_t Room_Add();
// A copy of a room with its own definitions, or -1 when the source does not exist.
int32_t Room_Duplicate(int32_t source);
// Replaces a room with a copy of another; false when either does not exist.
bool Room_Assign(int32_t index, int32_t source);
// Game end: every stored room and name, and the creation-code table.
void Room_FreeAll();
int32_t Room_GetLastInstanceId();
int32_t Room_GetLastTileId();
