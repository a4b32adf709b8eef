/*
 * Sets up, empties and tears down what a room owns, and keeps its id lists and its lists of placed
 * records. The constructor and the destructor both go through Clear, which therefore has to work
 * on a room that holds nothing yet. Clear sets the id lists' counts to zero but keeps their blocks
 * for reuse; the destructor frees them. An entry list may point at records held elsewhere, and
 * moves to a block of its own at the first append.
 */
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
    // Otherwise the camera keeps its value. The surface id is not touched in either case, so the
    // constructor gives both their -1 before it calls Clear.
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
    // Runs while the instance lists are still full: Clear deletes whatever is left in them, which
    // must not include persistent instances being carried on. The maps are freed last, after Clear
    // has removed the layers and instances.
    ReleaseInstancesOnDelete();
    FreeDefinitions();
    Clear();
    SetPhysicsWorld(nullptr);
    MemoryManager_Free(name);
    MemoryManager_Free(sequenceElementIds.ids);
    MemoryManager_Free(effectLayerIds.ids);
    MemoryManager_Free(newInstanceIds.ids);
    FreeMaps();
}

void CRoom::SetPhysicsWorld(CPhysicsWorld* world)
{
    // The room owns its world, so null simply drops it. The world passed in must not be the one
    // already held, which is deleted here.
    delete physicsWorld;
    physicsWorld = world;
}

void CRoom::SetDefaults()
{
    // The text pointers are nulled as they are freed because this runs again on every Clear. The
    // creation code is only let go, as its table owns it.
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
    // Emptied together with the list's count; a place left behind would point at another id's slot
    // later.
    sequenceElementPlaces.Clear();
    effectLayerIds.count = 0;
    CollisionTree_Rebuild(true);
    CollisionTree_AllObjects = false;
}

void CRoom::FreeDefinitions()
{
    RoomEntryList_Free(&instances);
    RoomEntryList_Free(&tiles);
    // The record may lie in this block, so both pointers are dropped together.
    MemoryManager_Free(ownRecord);
    ownRecord = nullptr;
    record = nullptr;
    recordSize = 0;
    tileCount = 0;
}

void CRoom::InitMaps()
{
    // Lets a second call replace the maps without losing the old ones.
    FreeMaps();
    layerMap = new LayerMap(kMapCapacity);
    elementMap.Reset(kMapCapacity);
    instanceMap = new InstanceElementMap(kMapCapacity);
}

void CRoom::FreeMaps()
{
    delete layerMap;
    elementMap.Release();
    delete instanceMap;
    layerMap = nullptr;
    instanceMap = nullptr;
}

namespace {

void IdList_Append(RoomIdList& list, int32_t id)
{
    if (list.count == list.capacity) {
        // Capacity goes 0, 1, 2, 4, 8, so a fifth id makes room for eight.
        list.capacity = list.capacity ? list.capacity * 2 : 1;
        list.ids = static_cast<int32_t*>(LX_REALLOC(list.ids, sizeof(int32_t) * uint64_t(list.capacity)));
    }
    list.ids[list.count++] = id;
}

bool IdList_Contains(const RoomIdList& list, int32_t id)
{
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.ids[i] == id)
            return true;
    }
    return false;
}

// The last id takes the place of the one removed.
void IdList_Remove(RoomIdList& list, int32_t id)
{
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.ids[i] == id) {
            // Removing 4 from 4, 7, 9 leaves 9, 7. When the id is itself the last, it is copied
            // onto itself and the lower count removes it.
            list.ids[i] = list.ids[--list.count];
            return;
        }
    }
}

}  // namespace

void CRoom::AddSequenceElementId(int32_t elementId)
{
    // The count before the append is the index the append writes to, so the place is recorded
    // first.
    sequenceElementPlaces.Insert(elementId, sequenceElementIds.count);
    IdList_Append(sequenceElementIds, elementId);
    ++sequenceElementChanges;
}

// The last id takes the place of the one removed, found through the places
// rather than by a walk of the list.
void CRoom::RemoveSequenceElementId(int32_t elementId)
{
    // Goes up even when the id turns out not to be in the list.
    ++sequenceElementChanges;
    const auto* place = sequenceElementPlaces.Find(elementId);
    if (!place)
        return;
    // Read before the removal below, after which the found entry is no longer to be used.
    const int32_t at = place->value;
    sequenceElementPlaces.Remove(elementId);
    RoomIdList& list = sequenceElementIds;
    const int32_t last = list.ids[--list.count];
    // Two numbers per removal. Taking 5 out of 5, 8, 9 records 0 and 2: the id from place 2 now
    // stands at place 0. Equal numbers mean that nothing moved.
    if (sequenceElementMoves) {
        IdList_Append(*sequenceElementMoves, at);
        IdList_Append(*sequenceElementMoves, list.count);
    }
    // The removed id was the last one; its entry in the places is gone already, so there is none
    // to update.
    if (at == list.count)
        return;
    list.ids[at] = last;
    sequenceElementPlaces.Find(last)->value = at;
}

void CRoom::AddEffectLayer(int32_t layerId)
{
    if (!IdList_Contains(effectLayerIds, layerId))
        IdList_Append(effectLayerIds, layerId);
}

void CRoom::RemoveEffectLayer(int32_t layerId)
{
    IdList_Remove(effectLayerIds, layerId);
}

void RoomEntryList_Free(RoomEntryList* list)
{
    MemoryManager_Free(list->entries);
    MemoryManager_Free(list->owned);
    *list = {};
}

void RoomEntryList_Append(RoomEntryList* list, const void* record, uint32_t entrySize)
{
    if (!list->owned || list->count == list->capacity) {
        // Larger than the count in every case: 3 gives 8, 4 gives 8 and 10 gives 20. A list that
        // points at outside records comes here at its first append, whatever its count.
        const int32_t capacity = list->count < 4 ? 8 : list->count * 2;
        auto* owned = static_cast<uint8_t*>(LX_ALLOC(uint64_t(entrySize) * uint64_t(capacity), false));
        auto** entries = static_cast<uint8_t**>(LX_ALLOC(sizeof(uint8_t*) * uint64_t(capacity), false));
        // All slots are pointed into the block now, so later appends only copy a record.
        for (int32_t i = 0; i < capacity; ++i)
            entries[i] = owned + uint64_t(entrySize) * uint64_t(i);
        for (int32_t i = 0; i < list->count; ++i)
            memcpy(entries[i], list->entries[i], entrySize);
        // Freeing the list zeroes its count, and the old records must have been copied by then.
        const int32_t count = list->count;
        RoomEntryList_Free(list);
        *list = {count, entries, owned, capacity};
    }
    // The record must not lie in the list's own block, which growth has just freed.
    memcpy(list->entries[list->count], record, entrySize);
    ++list->count;
}

void RoomEntryList_Copy(RoomEntryList* list, const RoomEntryList& source, uint32_t entrySize, bool copyRecords)
{
    // The source must be another list, since this one is emptied before the source is read.
    RoomEntryList_Free(list);
    list->count = source.count;
    if (source.count == 0)
        return;
    list->entries = static_cast<uint8_t**>(LX_ALLOC(sizeof(uint8_t*) * uint64_t(source.count), false));
    // Without copies, owned stays null and capacity 0, the state that makes the next append take
    // its own block.
    if (copyRecords) {
        list->owned = static_cast<uint8_t*>(LX_ALLOC(uint64_t(entrySize) * uint64_t(source.count), false));
        list->capacity = source.count;
    }
    for (int32_t i = 0; i < source.count; ++i) {
        if (!copyRecords) {
            list->entries[i] = source.entries[i];
            continue;
        }
        list->entries[i] = list->owned + uint64_t(entrySize) * uint64_t(i);
        memcpy(list->entries[i], source.entries[i], entrySize);
    }
}
