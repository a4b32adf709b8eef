// The rooms of a saved game: every running room copy by room index. The
// section is read into new rooms before anything is dropped, so a stream
// that is cut or damaged there leaves the game as it was.
#include <algorithm>
#include <cstdint>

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
    // A running copy stands for a room of the game: each saved room is one
    // of this game's rooms, and so is the room in play, among them.
    in.whole = in.whole && count <= Room_Count();
    bool currentHeld = currentIndex == -1;
    for (int32_t i = 0; in.whole && i < count; ++i) {
        if (in.S32() == 0 || !in.whole)
            continue;
        currentHeld = currentHeld || i == currentIndex;
        in.whole = Room_Exists(i) && Room_SkipSerialised(buffer);
    }
    return in.whole && currentHeld;
}

// The instances that are in no room copy leave the id map and the run; the
// collector frees them.
void SavedRooms_DropStrays()
{
    Instance_ForEachInMap([](CInstance* instance) {
        Instance_MapRemove(instance);
        CInstance_Unlink(instance);
        GC_RemoveRoot(instance);
    });
}

// A room read from the stream over a copy of its stored room, which gives
// it its definitions; the view cameras the copy made are not the saved ones.
// Its instances join nothing yet. Null when the room is not whole.
CRoom* SavedRooms_Read(IBuffer* buffer, int32_t index)
{
    auto* room = new CRoom();
    room->CopyFrom(Room_Get(index), false, false);
    if (g_GameVersion2) {
        for (RoomView& view : room->views)
            g_CameraManager.DestroyCamera(view.camera);
    }
    if (room->Deserialise(buffer, false))
        return room;
    Run_DeleteRoomQuietly(room);
    return nullptr;
}

// The room in play's instances join the id map, their objects' lists and
// their layers, as a room read straight into play would have them.
void SavedRooms_Register(CRoom* room)
{
    for (CInstance* instance = room->activeHead; instance; instance = instance->nextInstance) {
        if (!(instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED))
            Object_AddInstance(instance->object, instance);
        Instance_MapInsert(instance);
        Layer_AssignInstance(room, instance);
    }
    for (CInstance* instance = room->inactiveHead; instance; instance = instance->nextInstance) {
        Instance_MapInsert(instance);
        Layer_AssignInstance(room, instance);
    }
}

template <typename Visit>
void SavedRooms_ForEachInstance(const LoadedRooms& loaded, Visit visit)
{
    for (const CRoom* room : loaded.rooms) {
        for (CInstance* instance = room ? room->activeHead : nullptr; instance; instance = instance->nextInstance)
            visit(instance);
        for (CInstance* instance = room ? room->inactiveHead : nullptr; instance; instance = instance->nextInstance)
            visit(instance);
    }
}

// The id counter stands above every id the rooms bring in and every id the
// rooms place on a first visit, whatever the stream's last id says; false
// when no id is left above them.
bool SavedRooms_TakeLastId(LoadedRooms* loaded)
{
    int32_t last = std::max(loaded->lastInstanceId, Room_LargestPlacedId());
    SavedRooms_ForEachInstance(*loaded, [&last](const CInstance* instance) { last = std::max(last, instance->id); });
    loaded->lastInstanceId = last;
    return last < INT32_MAX;
}

// The Clean Up events that ran since the rooms were read may have deleted
// objects: the loaded instances bound to one run as instances of no object.
void SavedRooms_ForgetDeletedObjects(const LoadedRooms& loaded)
{
    SavedRooms_ForEachInstance(loaded, [](CInstance* instance) {
        if (instance->object && Object_Find(instance->objectIndex) != instance->object)
            instance->object = nullptr;
    });
}

void SavedRooms_JoinCurrent(CRoom* room)
{
    SavedRooms_Register(room);
    Room_UpdateWindowSize(room);
    Room_InitLayerRuntime(room);
    for (CInstance* instance = room->activeHead; instance; instance = instance->nextInstance) {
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

LoadedRooms::~LoadedRooms()
{
    for (CRoom* room : rooms)
        Run_DeleteRoomQuietly(room);
}

bool Run_ReadRooms(IBuffer* buffer, LoadedRooms* loaded)
{
    BufferItemReader in{buffer};
    const int32_t count = in.Count(4);
    loaded->lastInstanceId = in.S32();
    loaded->lastTileId = in.S32();
    loaded->rooms.assign(size_t(count), nullptr);
    for (int32_t i = 0; in.whole && i < count; ++i) {
        if (in.S32() == 0 || !in.whole)
            continue;
        CRoom* room = SavedRooms_Read(buffer, i);
        loaded->rooms[size_t(i)] = room;
        in.whole = room != nullptr;
    }
    return in.whole && SavedRooms_TakeLastId(loaded);
}

void Run_InstallRooms(LoadedRooms* loaded)
{
    SavedRooms_ForgetDeletedObjects(*loaded);
    // Emptied first: each instance a copy drops would be looked for in them.
    Object_ClearAllInstanceLists();
    Run_DropRoomCopies();
    SavedRooms_DropStrays();
    Room_SetLastInstanceId(loaded->lastInstanceId);
    Room_SetLastTileId(loaded->lastTileId);
    const int32_t count = int32_t(loaded->rooms.size());
    Run_SetRoomCopyCount(count);
    for (int32_t i = 0; i < count; ++i)
        Run_SetRoomCopy(i, loaded->rooms[size_t(i)]);
    loaded->rooms.clear();
    Run_SetCurrentRoom(g_LoadedRoomIndex);
    if (Room_Current)
        SavedRooms_JoinCurrent(Room_Current);
    CollisionTree_Rebuild(true);
}
