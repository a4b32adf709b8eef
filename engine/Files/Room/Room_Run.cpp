/*
 * Takes the game from one room to the next and keeps the running copies of rooms. Run_EndRoom runs
 * the closing events, gathers the persistent instances into g_Carried, and then keeps a persistent
 * room's copy or deletes any other. Run_StartRoom takes up the kept copy or makes one from the
 * stored room, places the carried instances and runs the opening events. The two share the table
 * of copies, the current room and the carried list, which the end fills and the start empties, so
 * they must alternate. UpdateAndPurge runs between the event rounds, so that marked instances are
 * gone before the next one.
 */
#include "Files/Room/Room_Run.h"

#include "Files/Code/Code.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/VirtualKeys.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_Effects.h"
#include "Files/Object/Event_Context.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Event_Eligible.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Object.h"
#include "Files/Particle/Effect.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Load.h"
#include "Files/Room/Room_Table.h"
#include "Files/Sequence/Sequence_Events.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/MemoryManager.h"

namespace {

// Room for carried instances grows 10, 15, 20 and so on.
constexpr int32_t kCarriedStart = 10;
constexpr int32_t kCarriedGrowth = 5;

// The running copies of rooms by room index; a persistent room keeps its copy.
struct RoomCopies {
    CRoom** rooms;
    int32_t count;
};

// Persistent instances on their way to the next room, with the name of
// their layer when it is a named layer (else null).
struct CarriedInstances {
    CInstance** instances;
    char** layerNames;
    int32_t count;
    int32_t capacity;
};

RoomCopies g_RoomCopies;
CarriedInstances g_Carried;
int32_t g_CurrentRoomIndex = -1;
// Set while rooms are deleted whose Clean Up events have run or must not run.
bool g_DeletingQuietly = false;

// Only ever grows the table. New slots are set to null, which elsewhere means that the room has no
// copy.
void EnsureRoomCopies(int32_t count)
{
    if (count <= g_RoomCopies.count)
        return;
    auto* rooms = static_cast<CRoom**>(LX_REALLOC(g_RoomCopies.rooms, sizeof(CRoom*) * uint64_t(count)));
    for (int32_t i = g_RoomCopies.count; i < count; ++i)
        rooms[i] = nullptr;
    g_RoomCopies.rooms = rooms;
    g_RoomCopies.count = count;
}

void Carry(CInstance* instance, const char* layerName)
{
    CarriedInstances& c = g_Carried;
    if (c.count == c.capacity) {
        // One capacity serves both arrays, so they have to grow together.
        c.capacity = c.capacity ? c.capacity + kCarriedGrowth : kCarriedStart;
        c.instances = static_cast<CInstance**>(LX_REALLOC(c.instances, sizeof(CInstance*) * uint64_t(c.capacity)));
        c.layerNames = static_cast<char**>(LX_REALLOC(c.layerNames, sizeof(char*) * uint64_t(c.capacity)));
    }
    c.instances[c.count] = instance;
    // The name is duplicated because the layer may be deleted with its room before the next room
    // asks for it.
    c.layerNames[c.count] = layerName ? String_Duplicate(layerName) : nullptr;
    ++c.count;
}

// Frees the names but keeps both arrays for the next change of room. The instances and their roots
// are not touched, so they must have been placed or released already.
void EmptyCarried()
{
    for (int32_t i = 0; i < g_Carried.count; ++i)
        MemoryManager_Free(g_Carried.layerNames[i]);
    g_Carried.count = 0;
}

// The lists are brought up to date first, as the deletion that follows walks them.
void UpdateAndPurge(CRoom* room, bool nextFrame)
{
    UpdateActiveLists();
    room->DeleteMarkedInstances(nextFrame);
}

// The carried instance leaves the room but keeps its object and its root.
void Detach(CRoom* room, CInstance* instance)
{
    // The object pointer is saved across the removal and put back, because PlaceCarried later uses
    // it to enter the instance in its object's list.
    CObject* object = instance->object;
    room->RemoveInstance(instance, false);
    instance->object = object;
}

int32_t RunRoom_NextInstanceId()
{
    const int32_t id = Room_GetLastInstanceId() + 1;
    Room_SetLastInstanceId(id);
    return id;
}

void CollectPersistent(CRoom* room)
{
    EmptyCarried();
    for (CInstance* instance = room->activeHead; instance; instance = instance->nextInstance) {
        // Done for each active instance, not just the persistent ones, before the filter below.
        instance->RefreshPhysicsBody(nullptr);
        const uint32_t state = instance->instanceFlags & (INSTANCE_FLAGS_NOT_LIVE | INSTANCE_FLAG_PERSISTENT);
        // Equal only when the persistent flag is set and none of the not-live flags is, so a
        // persistent instance already deleted is not carried.
        if (state != INSTANCE_FLAG_PERSISTENT)
            continue;
        const CLayer* layer = Layer_FindByID(room, instance->layerId);
        // An instance on a managed layer is carried without a name, and the next room creates no
        // layer for it.
        Carry(instance, layer && !layer->managed ? layer->name : nullptr);
    }
}

// The persistent room keeps its instances for the next visit, detached.
void DetachStayingInstances(CRoom* room)
{
    for (CInstance* instance = room->activeHead; instance; instance = instance->nextInstance) {
        if (!instance->IsLive() || (instance->instanceFlags & INSTANCE_FLAG_PERSISTENT))
            continue;
        // The instance stays in the room's active list, but leaves its object's list and the id
        // map, so it is not found there while another room runs.
        Object_RemoveInstance(instance->object, instance);
        // The layer id is kept across the removal, so the instance still knows its layer when the
        // room is visited again.
        const int32_t layerId = instance->layerId;
        Layer_RemoveInstance(room, instance);
        instance->layerId = layerId;
        Instance_MapRemove(instance);
    }
}

// The counterpart of DetachStayingInstances: puts the active instances back into their objects'
// lists and the id map.
void RejoinStayingInstances(CRoom* room)
{
    for (CInstance* instance = room->activeHead; instance; instance = instance->nextInstance) {
        Object_AddInstance(instance->object, instance);
        instance->RefreshPhysicsBody(room);
        Instance_MapInsert(instance);
        // The flag is left over from the tree of the earlier visit, which Run_EndRoom has reset,
        // so it is cleared before the instance is added anew.
        instance->instanceFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
        CollisionTree_AddInstance(instance);
    }
    for (CInstance* instance = room->inactiveHead; instance; instance = instance->nextInstance) {
        instance->RefreshPhysicsBody(room);
        instance->instanceFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
    }
    CollisionTree_Rebuild(true);
}

// Looks for a layer of the same name in the new room and creates one at the instance's own depth
// if there is none, so a carried instance at depth 50 gets a layer at 50.
CLayer* CarriedLayer(CRoom* room, const CInstance* instance, const char* layerName)
{
    if (!layerName)
        return nullptr;
    if (CLayer* layer = Layer_FindByName(room, layerName))
        return layer;
    return Layer_Create(room, Real_ToInt32(instance->depth), layerName);
}

void PutOnLayer(CRoom* room, CInstance* instance, const CLayer* layer)
{
    instance->instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
    // Without a named layer the id is -1, so the id of a layer in the previous room is not taken
    // along.
    instance->layerId = layer ? layer->id : -1;
    Layer_AssignInstance(room, instance);
}

// Takes one of two ways: the room already has an instance with this id, which then takes over the
// carried state, or the carried instance itself enters the room.
void PlaceCarried(CRoom* room, CInstance* instance, const char* layerName)
{
    const CLayer* layer = CarriedLayer(room, instance, layerName);
    CInstance* earlier = Instance_FindById(instance->id);
    if (earlier && earlier != instance) {
        if (g_GameVersion2)
            Layer_RemoveInstance(room, earlier);
        Instance_CopyFrom(earlier, instance, true);
        earlier->RefreshPhysicsBody(room);
        // Tells RunCreationEvents that this instance has lived before and must not be created
        // again.
        earlier->instanceFlags |= INSTANCE_FLAG_CARRIED;
        PutOnLayer(room, earlier, layer);
        earlier->instanceFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
        CInstance_Unlink(instance);
        // Its state now lives on in the earlier instance, so the carried one gives up the root it
        // kept while being moved.
        GC_RemoveRoot(instance);
        return;
    }
    Object_AddInstance(instance->object, instance);
    instance->MarkBoundingBoxDirty();
    // The element the room had recorded for this id is deleted, as PutOnLayer gives the instance
    // its place below.
    if (const InstanceElementMap::Entry* element = room->instanceMap ? room->instanceMap->Find(instance->id) : nullptr)
        Layer_DeleteElement(room, element->value->id, false, false);
    instance->RefreshPhysicsBody(room);
    // Inserted directly instead of through JoinInstance, because the instance still has the root
    // it kept when detached.
    room->InsertByDepth(instance);
    Instance_MapInsert(instance);
    PutOnLayer(room, instance, layer);
    instance->instanceFlags |= INSTANCE_FLAG_CARRIED;
    instance->instanceFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
    CObject* object = instance->object;
    if (object && !(object->flags & (OBJECT_COLLISIONS | OBJECT_IN_COLLISION_TREE))) {
        for (const CObject* ancestor = object->parent; ancestor; ancestor = ancestor->parent) {
            if (ancestor->flags & (OBJECT_COLLISIONS | OBJECT_IN_COLLISION_TREE))
                object->flags |= OBJECT_IN_COLLISION_TREE;
        }
    }
}

// The result value is made undefined before the call and freed after it; null code does nothing.
void RunCreationCode(CInstance* instance, CCode* code)
{
    if (!code)
        return;
    RValue result;
    RValue_SetUndefined(&result);
    Code_ExecuteAndReport(instance, instance, code, &result);
    RValue_Free(&result);
}

void RunCreationEvents(CRoom* room)
{
    for (int32_t i = 0; i < room->newInstanceIds.count; ++i) {
        // Looked up by id each time, since the events of an earlier instance may have removed this
        // one.
        CInstance* instance = Instance_FindById(room->newInstanceIds.ids[i]);
        if (!instance)
            continue;
        if (instance->instanceFlags & INSTANCE_FLAG_CARRIED) {
            // The mark counts for one start only, so it is cleared as it is used.
            instance->instanceFlags &= ~INSTANCE_FLAG_CARRIED;
            continue;
        }
        // An earlier instance's creation events may already have destroyed this one; it then gets
        // no events of its own.
        if (instance->instanceFlags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_DEFERRED))
            continue;
        // The order is fixed: pre-create event, pre-create code, create event, creation code. The
        // created flag is set only after all four.
        PerformEvent(instance, instance, instance->objectIndex, EVENT_PRE_CREATE, 0);
        RunCreationCode(instance, instance->preCreateCode);
        PerformEvent(instance, instance, instance->objectIndex, EVENT_CREATE, 0);
        RunCreationCode(instance, instance->creationCode);
        instance->instanceFlags |= INSTANCE_FLAG_CREATED;
    }
    room->newInstanceIds.count = 0;
}

// The room's creation code runs in a temporary instance of the internal object.
void RunRoomCreationCode(CRoom* room)
{
    if (!room->creationCode)
        return;
    // The event context is saved here and restored at the end, so the caller's event goes on as
    // before.
    const int32_t type = Run_CurrentEventType, subtype = Run_CurrentEventSubtype, object = Run_CurrentResourceId;
    Run_CurrentResourceId = -1;
    Run_CurrentEventType = EVENT_TYPE_ROOM_CREATION;
    Run_CurrentEventSubtype = -1;
    auto* temporary = new CInstance(0.0f, 0.0f, RunRoom_NextInstanceId(), g_InternalObjectIndex, false);
    {
        // The temporary is in no room list, so this root is what keeps the collector from freeing
        // it while the code runs.
        GCRootScope root(temporary);
        RunCreationCode(temporary, room->creationCode);
    }
    CInstance_Unlink(temporary);
    Run_CurrentEventType = type;
    Run_CurrentEventSubtype = subtype;
    Run_CurrentResourceId = object;
}

// The Clean Up event of every active instance the room's deletion ends.
// The instances the events make go with the room without it: a Clean Up
// that makes one would otherwise keep the walk going.
void RunCleanUpEvents(CRoom* room)
{
    if (!g_GameVersion2)
        return;
    const int64_t stamp = Event_TakeStamp();
    for (CInstance* instance = room->activeHead; instance;) {
        CInstance* next = instance->nextInstance;
        // Persistent instances are left out because they go on to the next room.
        const bool ends = !(instance->instanceFlags &
                            (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_PERSISTENT));
        if (ends && instance->creationStamp <= stamp)
            Instance_CleanUp(instance);
        instance = next;
    }
}

// Puts back the former value rather than false, so one quiet deletion inside another does not end
// the outer one early.
struct QuietDeletion {
    const bool was = g_DeletingQuietly;
    QuietDeletion() { g_DeletingQuietly = true; }
    ~QuietDeletion() { g_DeletingQuietly = was; }
    QuietDeletion(const QuietDeletion&) = delete;
    QuietDeletion& operator=(const QuietDeletion&) = delete;
};

// A room copy is deleted with itself as the current room (its destructor runs events).
void DeleteRoomCopy(int32_t index)
{
    CRoom* room = g_RoomCopies.rooms[index];
    if (!room)
        return;
    // The slot is emptied before the delete, so code run by the destructor does not find the dying
    // room in the table.
    g_RoomCopies.rooms[index] = nullptr;
    CRoom* previous = Room_Current;
    Room_Current = room;
    delete room;
    // If the deleted room was the current one, null replaces it, as the old pointer would be
    // dangling.
    Room_Current = previous == room ? nullptr : previous;
}

}  // namespace

// The stored index may outlive the room, so it counts only while there is a current room.
int32_t Run_GetCurrentRoomIndex()
{
    return Room_Current ? g_CurrentRoomIndex : -1;
}

const char* Room_GetCurrentName()
{
    return Room_GetName(Run_GetCurrentRoomIndex());
}

bool Run_IsCarried(const CInstance* instance)
{
    for (int32_t i = 0; i < g_Carried.count; ++i) {
        if (g_Carried.instances[i] == instance)
            return true;
    }
    return false;
}

// Compares ids rather than pointers, for room definitions that have no instance yet.
bool Run_IsCarriedId(int32_t id)
{
    for (int32_t i = 0; i < g_Carried.count; ++i) {
        if (g_Carried.instances[i]->id == id)
            return true;
    }
    return false;
}

void Run_ForgetObject(const CObject* gone)
{
    const auto forget = [gone](const CRoom* room) {
        for (CInstance* instance = room ? room->activeHead : nullptr; instance; instance = instance->nextInstance)
            Instance_ForgetObject(instance, gone);
        for (CInstance* instance = room ? room->inactiveHead : nullptr; instance; instance = instance->nextInstance)
            Instance_ForgetObject(instance, gone);
    };
    // A copy being deleted stands as the current room, out of the table,
    // while its Clean Up events run.
    forget(Room_Current);
    for (int32_t i = 0; i < g_RoomCopies.count; ++i) {
        // The current room usually stands in the table too and has been handled just above.
        if (g_RoomCopies.rooms[i] != Room_Current)
            forget(g_RoomCopies.rooms[i]);
    }
    // Carried instances may be in no room's list, so they need a pass of their own.
    for (int32_t i = 0; i < g_Carried.count; ++i)
        Instance_ForgetObject(g_Carried.instances[i], gone);
}

void Run_StartRoom(int32_t roomIndex, bool gameStart)
{
    Effect_Clear();
    // Cleared at the beginning, so that a change of room asked for by the events below remains
    // pending.
    g_PendingRoom = PENDING_ROOM_NONE;
    if (gameStart)
        IO_Clear();
    // Room 4 needs a table of at least 5 slots.
    EnsureRoomCopies(roomIndex + 1);
    // Before the room is copied, so that the copy carries the effects of its stored room.
    EffectsManager_Init();
    g_CurrentRoomIndex = roomIndex;
    CRoom* room = g_RoomCopies.rooms[roomIndex];
    const bool firstVisit = room == nullptr;
    // A persistent room that just ended runs no more: the new copy's tree,
    // made as it is cleared, never takes in that room's instances.
    Room_Current = room;
    if (room) {
        // A kept copy has its instances already, so they rejoin the game and get no creation
        // events.
        RejoinStayingInstances(room);
    } else {
        room = new CRoom();
        g_RoomCopies.rooms[roomIndex] = room;
        Room_Current = room;
        room->CopyFrom(Room_Get(roomIndex), false, true);
    }
    if (!CollisionTree_Find())
        CollisionTree_Rebuild(true);
    Room_InitLayerRuntime(room);
    ParticleSystem_RoomStart();
    Room_UpdateWindowSize(room);
    // Comes once the room's own instances are in the id map, where PlaceCarried looks for one with
    // the same id.
    for (int32_t i = 0; i < g_Carried.count; ++i)
        PlaceCarried(room, g_Carried.instances[i], g_Carried.layerNames[i]);
    EmptyCarried();
    if (firstVisit)
        RunCreationEvents(room);
    UpdateAndPurge(room, false);
    if (gameStart) {
        // Runs after the instances' creation events but before the room's creation code and the
        // room start event.
        PerformEventForAll(EVENT_OTHER, EVENT_OTHER_GAME_START);
        UpdateAndPurge(room, false);
    }
    if (firstVisit)
        RunRoomCreationCode(room);
    PerformEventForAll(EVENT_OTHER, EVENT_OTHER_ROOM_START);
    FilterHost_BroadcastEvent(room, "room_start", false);
    UpdateAndPurge(room, false);
}

void Run_EndRoom(bool gameEnd)
{
    CRoom* room = Room_Current;
    if (!room)
        return;
    // Passing true makes destructions deferred in this very frame due, as the room will not see
    // the next one.
    UpdateAndPurge(room, true);
    // Room changes asked for while the room ends are ignored.
    const int32_t pending = g_PendingRoom;
    // Holds the wanted room aside during the closing events and is put back afterwards, which
    // drops whatever those events asked for.
    g_PendingRoom = PENDING_ROOM_NONE;
    FilterHost_BroadcastEvent(room, "room_end", false);
    PerformEventForAll(EVENT_OTHER, EVENT_OTHER_ROOM_END);
    UpdateAndPurge(room, true);
    if (gameEnd) {
        PerformEventForAll(EVENT_OTHER, EVENT_OTHER_GAME_END);
        room->CleanUpPersistent();
        UpdateAndPurge(room, true);
    }
    g_PendingRoom = pending;
    // The sprite messages still queued name the room's elements.
    Sequence_ClearSpriteMessages();
    ParticleSystem_RoomEnd();
    IO_VirtualKeyClearAll();
    Run_ClearPendingLists();
    // Must come before the room is kept or deleted: both ways go by the list it fills.
    CollectPersistent(room);
    if (room->persistent) {
        // A kept room has to give up its carried instances here. For a deleted room
        // ReleaseInstancesOnDelete does the same.
        for (int32_t i = 0; i < g_Carried.count; ++i)
            Detach(room, g_Carried.instances[i]);
    }
    UpdateAndPurge(room, true);
    g_DeactivatedListDirty = true;
    g_ActiveListDirty = true;
    if (room->persistent) {
        // Instances are detached while the layer runtime still exists, since leaving a layer works
        // on the room's layers.
        DetachStayingInstances(room);
        Room_ReleaseLayerRuntime(room);
        CollisionTree_Reset();
    } else {
        Room_ReleaseLayerRuntime(room);
        DeleteRoomCopy(g_CurrentRoomIndex);
    }
    Run_ClearPendingLists();
}

void CRoom::ReleaseInstancesOnDelete()
{
    // The events run before the carried instances are detached, while the room is still whole.
    if (!g_DeletingQuietly)
        RunCleanUpEvents(this);
    for (CInstance* instance = activeHead; instance;) {
        CInstance* next = instance->nextInstance;
        // Detached with its root kept, so the instance survives the deletion of the room it came
        // from.
        if (Run_IsCarried(instance))
            Detach(this, instance);
        instance = next;
    }
}

// For carried instances that no further room will take: their roots are dropped here, then the
// names and both arrays are freed.
void Run_FreeCarriedInstances()
{
    for (int32_t i = 0; i < g_Carried.count; ++i) {
        CInstance_Unlink(g_Carried.instances[i]);
        GC_RemoveRoot(g_Carried.instances[i]);
    }
    EmptyCarried();
    MemoryManager_Free(g_Carried.instances);
    MemoryManager_Free(g_Carried.layerNames);
    g_Carried = {};
}

void Run_FreeRoomCopies()
{
    // The copies go one by one, each as the current room, before the table itself is freed.
    for (int32_t i = 0; i < g_RoomCopies.count; ++i)
        DeleteRoomCopy(i);
    MemoryManager_Free(g_RoomCopies.rooms);
    g_RoomCopies = {};
    g_CurrentRoomIndex = -1;
    Room_Current = nullptr;
}

int32_t Run_RoomCopyCount()
{
    return g_RoomCopies.count;
}

CRoom* Run_GetRoomCopy(int32_t index)
{
    // Gives null both for an index outside the table and for a room without a copy.
    return index >= 0 && index < g_RoomCopies.count ? g_RoomCopies.rooms[index] : nullptr;
}

void Run_SetRoomCopyCount(int32_t count)
{
    // Going from 5 to 3 deletes copies 3 and 4. The array keeps its size and only the count drops,
    // so the slots must be emptied first.
    for (int32_t i = count; i < g_RoomCopies.count; ++i)
        Run_DeleteRoomCopy(i);
    if (count < g_RoomCopies.count) {
        g_RoomCopies.count = count;
        return;
    }
    EnsureRoomCopies(count);
}

void Run_DeleteRoomCopy(int32_t index)
{
    CRoom* room = Run_GetRoomCopy(index);
    if (!room)
        return;
    if (g_GameVersion2) {
        // Each view gives up its camera id first, so the room is deleted with -1 in all of them.
        for (RoomView& view : room->views)
            view.camera = -1;
    }
    DeleteRoomCopy(index);
}

// Runs the Clean Up events of the other copies without deleting them. Each stands as the current
// room during its own events, and the real one is put back after each.
void Run_CleanUpRoomCopies()
{
    CRoom* const current = Room_Current;
    for (int32_t i = 0; i < g_RoomCopies.count; ++i) {
        CRoom* room = g_RoomCopies.rooms[i];
        if (!room || room == current)
            continue;
        Room_Current = room;
        RunCleanUpEvents(room);
        Room_Current = current;
    }
}

// Deletes the copies without Clean Up events. The table keeps its length, with its slots now null.
void Run_DropRoomCopies()
{
    QuietDeletion quiet;
    for (int32_t i = 0; i < g_RoomCopies.count; ++i)
        Run_DeleteRoomCopy(i);
    Room_Current = nullptr;
}

void Run_DeleteRoomQuietly(CRoom* room)
{
    QuietDeletion quiet;
    delete room;
}

// Grows the table when needed. A room already in the slot is replaced without being deleted, so
// its owner has to see to it.
void Run_SetRoomCopy(int32_t index, CRoom* room)
{
    EnsureRoomCopies(index + 1);
    g_RoomCopies.rooms[index] = room;
}

void Run_SetCurrentRoom(int32_t index)
{
    g_CurrentRoomIndex = index;
    // An index without a copy leaves no current room, and Run_GetCurrentRoomIndex then answers -1.
    Room_Current = Run_GetRoomCopy(index);
}
