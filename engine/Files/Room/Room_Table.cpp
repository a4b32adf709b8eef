/*
 * Holds the game's stored rooms in a table by index, with a matching array of names, and answers
 * lookups by index, by name and by play order. Loading the room chunk replaces the whole table;
 * rooms made at run time are appended, and assigning one room to another swaps the object in its
 * slot. The play order lives in the game header, not in the table, and is checked against it once
 * the rooms are read. The last instance and tile ids are kept here too, shared by all rooms.
 */
#include "Files/Room/Room_Table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files/Camera/CameraManager.h"
#include "Files/Code/Code.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Layer/Layer_Effects.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Load.h"
#include "Files/Room/Room_Run.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"

CRoom* Room_Current = nullptr;

namespace {

// The ROOM record of a room made at run time: zeros but the speed.
constexpr uint32_t kMemoryRecordSize = 96;
constexpr uint32_t kRecordSpeed = 16;

// Two arrays of the same length, both owned by the table. A slot may hold no room, and then its
// index still counts, so every user of rooms[i] has to allow for null.
struct RoomTable {
    CRoom** rooms;
    char** names;
    int32_t count;
    bool read;  // the ROOM chunk filled it
};

RoomTable g_Rooms;
int32_t g_LastInstanceId = 0;
// The last tile id given out; CRoom::AddTile takes one more and stores it back. Nothing here
// checks for ids already in use, so lowering the counter can make them repeat.
int32_t g_LastTileId = 0;

void FreeTable()
{
    for (int32_t i = 0; i < g_Rooms.count; ++i) {
        delete g_Rooms.rooms[i];
        MemoryManager_Free(g_Rooms.names[i]);
    }
    MemoryManager_Free(g_Rooms.rooms);
    MemoryManager_Free(g_Rooms.names);
    // Also clears read, so Room_CheckOrder does nothing until a chunk has been loaded again.
    g_Rooms = {};
}

// Meant for growing: slots beyond a smaller count would be dropped without deleting their rooms.
// One spare element keeps the request above zero bytes for an empty table, and the 64-bit sum
// keeps the size from overflowing.
void SetLength(int32_t count)
{
    g_Rooms.rooms = static_cast<CRoom**>(LX_REALLOC(g_Rooms.rooms, sizeof(CRoom*) * (uint64_t(count) + 1)));
    g_Rooms.names = static_cast<char**>(LX_REALLOC(g_Rooms.names, sizeof(char*) * (uint64_t(count) + 1)));
    for (int32_t i = g_Rooms.count; i < count; ++i) {
        g_Rooms.rooms[i] = nullptr;
        g_Rooms.names[i] = nullptr;
    }
    g_Rooms.count = count;
}

// A new slot at the end of the table, named "__newroom<index>"; its index.
int32_t AppendRoom(CRoom* room)
{
    const int32_t index = g_Rooms.count;
    char name[128];
    snprintf(name, sizeof(name), "__newroom%d", index);
    SetLength(index + 1);
    g_Rooms.names[index] = String_Duplicate(name);
    // Replaces whatever name the room brought along, such as one copied from its source. The table
    // and the room each get their own duplicate, as each is freed separately.
    MemoryManager_Free(room->name);
    room->name = String_Duplicate(name);
    g_Rooms.rooms[index] = room;
    return index;
}

// Without an order the count is 0 and the pointer null, so callers test the count before they
// index.
const int32_t* Order(int32_t* count)
{
    *count = g_GameHeader.roomOrder ? g_GameHeader.roomOrderCount : 0;
    return g_GameHeader.roomOrder;
}

}  // namespace

void Room_InitTable()
{
    DrawStage_ResetGUI();
    FreeTable();
    Code_FreeTable();
}

bool Room_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t*)
{
    const int32_t count = int32_t(GameData_ChunkU32(chunk, size, 0, "room count"));
    if (count < 0)
        GameData_Fail("negative room count %d", count);
    // The offsets are checked to lie within the chunk before the count is used to size the table.
    GameData_CheckInChunk(chunk, size, chunk + 4, uint64_t(count), 4, "room records");
    FreeTable();
    SetLength(count);
    for (int32_t i = 0; i < count; ++i) {
        // The offsets follow the count, four bytes each: room 2 has its offset at byte 12. An
        // offset of 0 leaves the slot empty, and the later rooms keep their indices.
        const uint32_t offset = GameData_ReadU32(chunk + 4 + 4 * uint64_t(i));
        if (offset == 0)
            continue;
        // In the table before it is read, so that a corrupt record leaves nothing behind.
        auto* room = new CRoom();
        g_Rooms.rooms[i] = room;
        room->LoadFromChunk(offset);
        g_Rooms.names[i] = room->name ? String_Duplicate(room->name) : nullptr;
    }
    // Set before the check, which returns at once while the table is unread.
    g_Rooms.read = true;
    Room_CheckOrder();
    g_CameraManager.FreezeCreatedSlots();
    return true;
}

void Room_CheckOrder()
{
    if (!g_Rooms.read)
        return;
    int32_t count;
    const int32_t* order = Order(&count);
    // Refused at load: the first room and room_goto_next would otherwise name slots past the table.
    for (int32_t i = 0; i < count; ++i) {
        if (order[i] < 0 || order[i] >= g_Rooms.count)
            GameData_Fail("room order entry %d names room %d, outside the %d rooms", i, order[i], g_Rooms.count);
    }
}

void Room_SetLastInstanceId(int32_t id)
{
    g_LastInstanceId = id;
}

void Room_SetLastTileId(int32_t id)
{
    g_LastTileId = id;
}

int32_t Room_GetLastInstanceId()
{
    return g_LastInstanceId;
}

int32_t Room_GetLastTileId()
{
    return g_LastTileId;
}

bool Room_Prepare()
{
    return true;
}

CRoom* Room_Get(int32_t index)
{
    return index >= 0 && index < g_Rooms.count ? g_Rooms.rooms[index] : nullptr;
}

bool Room_Exists(int32_t index)
{
    return Room_Get(index) != nullptr;
}

int32_t Room_Count()
{
    return g_Rooms.count;
}

int32_t Room_LargestPlacedId()
{
    int32_t largest = 0;
    for (int32_t r = 0; r < g_Rooms.count; ++r) {
        const CRoom* room = g_Rooms.rooms[r];
        for (int32_t i = 0; room && i < room->instances.count; ++i) {
            RoomInstanceDefinition d;
            // Copied out rather than read through a cast pointer, so the entry need not be
            // aligned.
            memcpy(&d, room->instances.entries[i], sizeof(d));
            largest = std::max(largest, d.id);
        }
    }
    return largest;
}

const char* Room_GetName(int32_t index)
{
    if (!Room_Exists(index) || !g_Rooms.names[index])
        return "<undefined>";
    return g_Rooms.names[index];
}

int32_t Room_Find(const char* name)
{
    for (int32_t i = 0; name && i < g_Rooms.count; ++i) {
        if (g_Rooms.rooms[i] && g_Rooms.names[i] && strcmp(g_Rooms.names[i], name) == 0)
            return i;
    }
    return -1;
}

int32_t Room_First()
{
    int32_t count;
    const int32_t* order = Order(&count);
    return count > 0 ? order[0] : -1;
}

int32_t Room_Last()
{
    int32_t count;
    const int32_t* order = Order(&count);
    return count > 0 ? order[count - 1] : -1;
}

// The search leaves out the last entry, which has nothing after it. In the order 4, 7, 2 room 4
// gives 7 and room 7 gives 2; the last room, or one not in the order, gives the second entry, 7.
// Only an order of fewer than two rooms gives -1.
int32_t Room_Next(int32_t room)
{
    int32_t count;
    const int32_t* order = Order(&count);
    if (count < 2)
        return -1;
    for (int32_t i = count - 2; i >= 0; --i) {
        if (order[i] == room)
            return order[i + 1];
    }
    return order[1];
}

// Mirrors Room_Next: in the order 4, 7, 2 room 2 gives 7, while the first room, or one not in the
// order, gives the last but one, also 7.
int32_t Room_Previous(int32_t room)
{
    int32_t count;
    const int32_t* order = Order(&count);
    if (count < 2)
        return -1;
    for (int32_t i = 1; i < count; ++i) {
        if (order[i] == room)
            return order[i - 1];
    }
    return order[count - 2];
}

int32_t Room_Add()
{
    auto* room = new CRoom();
    room->ownRecord = static_cast<uint8_t*>(LX_ALLOC(kMemoryRecordSize, true));
    GameData_WriteU32(room->ownRecord + kRecordSpeed, 30);
    // The room reads from its own block as a loaded room does from the chunk.
    room->record = room->ownRecord;
    room->recordSize = kMemoryRecordSize;
    return AppendRoom(room);
}

int32_t Room_Duplicate(int32_t source)
{
    const CRoom* from = Room_Get(source);
    if (!from)
        return -1;
    auto* room = new CRoom();
    room->duplicated = true;
    room->CopyFrom(from, false, false);
    return AppendRoom(room);
}

bool Room_Assign(int32_t index, int32_t source)
{
    const CRoom* from = Room_Get(source);
    if (!Room_Exists(index) || !from)
        return false;
    // The definitions only, as own copies: instances made here would be made again at the room's start.
    auto* room = new CRoom();
    room->duplicated = true;
    room->CopyFrom(from, false, false);
    MemoryManager_Free(room->name);
    // The target keeps its own name, taken before the old room is deleted. As the copy is also
    // complete by then, assigning a room to itself works. Pointers to the old room are invalid
    // afterwards.
    room->name = g_Rooms.rooms[index]->name ? String_Duplicate(g_Rooms.rooms[index]->name) : nullptr;
    delete g_Rooms.rooms[index];
    g_Rooms.rooms[index] = room;
    return true;
}

void Room_FreeAll()
{
    // The running copies and carried instances go first, while the stored rooms still exist.
    Run_FreeRoomCopies();
    Run_FreeCarriedInstances();
    Room_Current = nullptr;
    // The hidden instances that layer and camera scripts run in go with the
    // game, and so do the effects of the stored rooms.
    Layer_ReleaseScriptInstance();
    EffectsManager_Reset();
    g_CameraManager.ReleaseScratchInstance();
    FreeTable();
    Code_FreeTable();
}
