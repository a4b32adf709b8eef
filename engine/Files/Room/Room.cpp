#include "Files/Room/Room.h"

#include <cstring>

#include "Files/Collision/CollisionTree.h"
#include "Files/Layer/Layer.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kMapCapacity = 128;

RoomBackground DefaultBackground()
{
    RoomBackground b{};
    b.index = -1;
    b.htiled = b.vtiled = true;
    b.xscale = b.yscale = 1.0f;
    b.blend = 0xFFFFFF;
    b.alpha = 1.0f;
    return b;
}

void ResetView(RoomView* v)
{
    v->visible = false;
    v->xview = v->yview = 0.0f;
    v->wview = 640.0f;
    v->hview = 480.0f;
    v->xport = v->yport = 0;
    v->wport = 640;
    v->hport = 480;
    v->angle = 0.0f;
    v->hborder = v->vborder = 32;
    v->hspeed = v->vspeed = -1;
    v->object = -1;
    if (g_GameVersion2)
        v->camera = -1;
}

}  // namespace

CRoom::CRoom()
{
    for (RoomView& view : views) {
        view = RoomView{};
        view.surfaceId = -1;
        view.camera = -1;
    }
    Clear();
}

CRoom::~CRoom()
{
    ReleaseInstancesOnDelete();
    FreeDefinitions();
    Clear();
    SetPhysicsWorld(nullptr);
    MemoryManager_Free(name);
    MemoryManager_Free(sequenceElementIds.ids);
    MemoryManager_Free(newInstanceIds.ids);
    FreeMaps();
}

void CRoom::SetPhysicsWorld(CPhysicsWorld* world)
{
    delete physicsWorld;
    physicsWorld = world;
}

void CRoom::SetDefaults()
{
    MemoryManager_Free(caption);
    caption = nullptr;
    MemoryManager_Free(creationCodeText);
    creationCodeText = nullptr;
    creationCode = nullptr;
    width = 640;
    height = 480;
    speed = 30;
    persistent = false;
    colour = 0xC0C0C0;
    showColour = true;
    physicsEnabled = false;
    viewsEnabled = false;
    clearWindow = false;
    clearDisplay = false;
    for (RoomBackground& background : backgrounds)
        background = DefaultBackground();
    for (RoomView& view : views)
        ResetView(&view);
}

void CRoom::Clear()
{
    SetDefaults();
    DeleteAllActive();
    DeleteAllInactive();
    newInstanceIds.count = 0;
    runningTiles.SetLength(0);
    lastTileIndex = -1;
    Room_ClearLayers(this);
    sequenceElementIds.count = 0;
    CollisionTree_Rebuild(true);
    CollisionTree_AllObjects = false;
}

void CRoom::FreeDefinitions()
{
    RoomEntryList_Free(&instances);
    RoomEntryList_Free(&tiles);
    MemoryManager_Free(ownRecord);
    ownRecord = nullptr;
    record = nullptr;
    recordSize = 0;
    tileCount = 0;
}

void CRoom::InitMaps()
{
    FreeMaps();
    layerMap = new LayerMap(kMapCapacity);
    elementMap = new ElementMap(kMapCapacity);
    instanceMap = new InstanceElementMap(kMapCapacity);
}

void CRoom::FreeMaps()
{
    delete layerMap;
    delete elementMap;
    delete instanceMap;
    layerMap = nullptr;
    elementMap = nullptr;
    instanceMap = nullptr;
}

void CRoom::AddSequenceElementId(int32_t elementId)
{
    RoomIdList& list = sequenceElementIds;
    if (list.count == list.capacity) {
        list.capacity = list.capacity ? list.capacity * 2 : 1;
        list.ids = static_cast<int32_t*>(LX_REALLOC(list.ids, sizeof(int32_t) * uint64_t(list.capacity)));
    }
    list.ids[list.count++] = elementId;
}

void CRoom::RemoveSequenceElementId(int32_t elementId)
{
    RoomIdList& list = sequenceElementIds;
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.ids[i] == elementId) {
            list.ids[i] = list.ids[--list.count];
            return;
        }
    }
}

void RoomEntryList_Free(RoomEntryList* list)
{
    MemoryManager_Free(list->entries);
    MemoryManager_Free(list->owned);
    *list = {};
}

void RoomEntryList_Copy(RoomEntryList* list, const RoomEntryList& source, uint32_t entrySize, bool copyRecords)
{
    RoomEntryList_Free(list);
    list->count = source.count;
    if (source.count == 0)
        return;
    list->entries = static_cast<uint8_t**>(LX_ALLOC(sizeof(uint8_t*) * uint64_t(source.count), false));
    if (copyRecords)
        list->owned = static_cast<uint8_t*>(LX_ALLOC(uint64_t(entrySize) * uint64_t(source.count), false));
    for (int32_t i = 0; i < source.count; ++i) {
        if (!copyRecords) {
            list->entries[i] = source.entries[i];
            continue;
        }
        list->entries[i] = list->owned + uint64_t(entrySize) * uint64_t(i);
        memcpy(list->entries[i], source.entries[i], entrySize);
    }
}
