// The start and the end of rooms as far as their instances go: the running
// room copies, the persistent instances carried from room to room, the
// creation events of a room's placed instances and the room events.
#pragma once

#include <cstdint>

class CInstance;
class CObject;
class CRoom;

// Starts the room: its running copy (made on the first visit, kept while
// persistent), the carried instances, the creation events and code, Game
// Start when gameStart, the room's creation code and Room Start.
void Run_StartRoom(int32_t roomIndex, bool gameStart);
// Ends the current room: Room End (and Game End when gameEnd), collects the
// persistent instances to carry, and deletes or detaches the room copy.
void Run_EndRoom(bool gameEnd);
// The index of the running room, -1 before the first room; and its name.
int32_t Run_GetCurrentRoomIndex();
const char* Room_GetCurrentName();
// Deletes every room copy; no room is current afterwards.
void Run_FreeRoomCopies();
// Forgets the carried instances (a new game).
void Run_FreeCarriedInstances();
// True when an instance with this id is being carried into the next room.
bool Run_IsCarriedId(int32_t id);
// True when the instance is being carried into the next room.
bool Run_IsCarried(const CInstance* instance);
// The object record is going: the instances of every room copy and those
// being carried forget it (Instance_ForgetObject).
void Run_ForgetObject(const CObject* gone);

// The running copies by room index, as a saved game keeps and restores them.
int32_t Run_RoomCopyCount();
// Null outside the table or for a room without a running copy.
CRoom* Run_GetRoomCopy(int32_t index);
// Deletes the copies beyond count (each with itself as the current room);
// new slots are empty.
void Run_SetRoomCopyCount(int32_t count);
// Deletes a copy; in a version-2 game its views let go of their cameras first.
void Run_DeleteRoomCopy(int32_t index);
// Before the copies are replaced: runs the Clean Up events their deletion
// would run, each copy the current room meanwhile, while the game is still
// whole. The room in play runs none: its instances leave without them.
void Run_CleanUpRoomCopies();
// Deletes every copy without Clean Up events; no room is current afterwards.
void Run_DropRoomCopies();
// Deletes a room that is no copy without Clean Up events.
void Run_DeleteRoomQuietly(CRoom* room);
// Puts a copy into an empty slot.
void Run_SetRoomCopy(int32_t index, CRoom* room);
// The copy at index becomes the current room (none when it has none).
void Run_SetCurrentRoom(int32_t index);
