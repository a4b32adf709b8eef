// The rooms of a saved game: every running room copy by room index. The
// section is walked once before anything is dropped, so a stream that is
// cut or damaged there leaves the game as it was.
#include "Files/Buffer/Buffer_Items.h"
#include "Files/Camera/CameraManager.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Load.h"
#include "Files/Room/Room_Run.h"
#include "Files/Room/Room_Table.h"
#include "Files/Run/Game_Save.h"
#include "Files/Run/Run_LoadedRoom.h"
#include "Lumbrix/GameHeader.h"

namespace {

// Counts, ids and every room record within the bytes left, and the room in
// play among them, up to the end of the section.
bool SavedRooms_Skip(IBuffer* buffer, int32_t currentIndex)
{
    BufferItemReader in{buffer};
    const int32_t count = in.Count(4);
    in.S32();
    in.S32();
    // A running copy stands for a room of the game.
    in.whole = in.whole && count <= Room_Count();
    // The room in play must be among the rooms the stream holds.
    bool currentHeld = currentIndex == -1;
    for (int32_t i = 0; in.whole && i < count; ++i) {
        if (in.S32() == 0 || !in.whole)
            continue;
        currentHeld = currentHeld || i == currentIndex;
        in.whole = Room_SkipSerialised(buffer);
    }
    return in.whole && currentHeld;
}

// The same for the room in play the stream's game values gave, with the cursor left where it was.
bool SavedRooms_Whole(IBuffer* buffer)
{
    const int32_t start = buffer->cursor, phase = buffer->wrapPhase;
    const bool whole = SavedRooms_Skip(buffer, g_LoadedRoomIndex);
    buffer->cursor = start;
    buffer->wrapPhase = phase;
    return whole;
}

// Every instance leaves the id map and the run; the collector frees it.
void SavedRooms_DropInstances()
{
    if (CRoom* room = Room_Current) {
        room->DeleteAllActive();
        room->DeleteAllInactive();
    }
    Object_ClearAllInstanceLists();
    Instance_ForEachInMap([](CInstance* instance) {
        Instance_MapRemove(instance);
        CInstance_Unlink(instance);
        GC_RemoveRoot(instance);
    });
}

// A room read from the stream over a copy of its stored room, which gives
// it its definitions; the view cameras the copy made are not the saved ones.
CRoom* SavedRooms_Read(IBuffer* buffer, int32_t index, bool current)
{
    auto* room = new CRoom();
    room->CopyFrom(Room_Get(index), false, false);
    if (g_GameVersion2) {
        for (RoomView& view : room->views)
            g_CameraManager.DestroyCamera(view.camera);
    }
    room->Deserialise(buffer, current);
    return room;
}

void SavedRooms_JoinCurrent(CRoom* room)
{
    Room_UpdateWindowSize(room);
    Room_InitLayerRuntime(room);
    for (CInstance* instance = room->activeHead; instance; instance = instance->nextInstance) {
        if (!Instance_FindById(instance->id))
            Instance_MapInsert(instance);
        CollisionTree_AddInstance(instance);
        Layer_AssignInstance(room, instance);
    }
    g_CameraManager.RefreshViewCameras();
}

}  // namespace

bool Run_SaveRooms(IBuffer* buffer)
{
    const int32_t count = Run_RoomCopyCount();
    BufferItems_PutS32(buffer, count);
    BufferItems_PutS32(buffer, Room_GetLastInstanceId());
    BufferItems_PutS32(buffer, Room_GetLastTileId());
    for (int32_t i = 0; i < count; ++i) {
        CRoom* room = Run_GetRoomCopy(i);
        BufferItems_PutS32(buffer, room ? 1 : 0);
        if (room && !room->Serialise(buffer))
            return false;
    }
    return true;
}

bool Run_SkipRooms(IBuffer* buffer, int32_t currentIndex)
{
    return SavedRooms_Skip(buffer, currentIndex);
}

bool Run_LoadRooms(IBuffer* buffer)
{
    if (!SavedRooms_Whole(buffer))
        return false;
    SavedRooms_DropInstances();
    BufferItemReader in{buffer};
    const int32_t count = in.Count(4);
    Room_SetLastInstanceId(in.S32());
    Room_SetLastTileId(in.S32());
    Room_Current = nullptr;
    Run_SetRoomCopyCount(count);
    for (int32_t i = 0; i < count; ++i) {
        Run_DeleteRoomCopy(i);
        if (in.S32() != 0)
            Run_SetRoomCopy(i, SavedRooms_Read(buffer, i, i == g_LoadedRoomIndex));
    }
    Run_SetCurrentRoom(g_LoadedRoomIndex);
    if (Room_Current)
        SavedRooms_JoinCurrent(Room_Current);
    CollisionTree_Rebuild(true);
    return true;
}
