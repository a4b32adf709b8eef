/*
 * Queues instances whose activation, object or depth changed, and particle systems whose depth
 * changed, until UpdateActiveLists works through them. A bit in each instance's pendingLists
 * mirrors its place in an instance queue, which makes the duplicate test cheap but means that bit
 * and array have to change together.
 */
#include "Files/Object/Instance_Lists.h"

#include "Files/Debug/Profiler.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Instance.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Room/Room.h"
#include "Files/Sound/Audio_Tick.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"

InstanceList g_ActivationChangeList;
InstanceList g_ObjectChangeList;
InstanceList g_DepthChangeList;
ParticleDepthList g_ParticleDepthList;
bool g_DeactivatedListDirty = false;
bool g_ActiveListDirty = false;
int32_t g_DestroyedInstanceCount = 0;
int32_t g_DeferredDestroyCount = 0;

namespace {

constexpr int32_t kListInitialCapacity = 32;

// Serves both list types, which share the same three fields. Room is made before the write:
// capacity 0 becomes 32, then 64, then 128.
template <typename List, typename Item>
void InstanceLists_Append(List* list, Item item)
{
    if (list->count == list->capacity) {
        const int32_t capacity = list->capacity ? list->capacity * 2 : kListInitialCapacity;
        // The array may move here, so no pointer into it may be kept across an append.
        list->items = static_cast<Item*>(LX_REALLOC(list->items, sizeof(Item) * uint64_t(capacity)));
        list->capacity = capacity;
    }
    list->items[list->count++] = item;
}

// Empties the list and clears the bit of every instance it held.
void Empty(InstanceList* list, uint8_t bit)
{
    // Writes to each instance held, so an instance has to leave the lists before it is freed.
    for (int32_t i = 0; i < list->count; ++i)
        list->items[i]->pendingLists &= uint8_t(~bit);
    list->count = 0;
}

void RemoveMarked(InstanceList* list, CInstance* instance, uint8_t bit)
{
    // A clear bit means the list does not hold the instance, which saves the linear search.
    if (!(instance->pendingLists & bit))
        return;
    InstanceList_Remove(list, instance);
    instance->pendingLists &= uint8_t(~bit);
}

void FreeList(InstanceList* list, uint8_t bit)
{
    // Comes before the free, while the array can still be walked to clear the bits.
    Empty(list, bit);
    MemoryManager_Free(list->items);
    *list = {};
}

}  // namespace

void InstanceList_AddOnce(InstanceList* list, CInstance* instance, uint8_t bit)
{
    if (instance->pendingLists & bit)
        return;
    instance->pendingLists |= bit;
    InstanceLists_Append(list, instance);
}

bool InstanceList_Remove(InstanceList* list, CInstance* instance)
{
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->items[i] != instance)
            continue;
        // Closes the gap in order: taking B from A, B, C, D leaves A, C, D. The pending bit is
        // left to the caller.
        for (int32_t j = i + 1; j < list->count; ++j)
            list->items[j - 1] = list->items[j];
        --list->count;
        return true;
    }
    return false;
}

void ParticleDepthList_Add(int32_t system)
{
    InstanceLists_Append(&g_ParticleDepthList, system);
}

void Run_RemoveInstanceFromLists(CInstance* instance)
{
    RemoveMarked(&g_ActivationChangeList, instance, INSTANCE_PENDING_ACTIVATION);
    RemoveMarked(&g_DepthChangeList, instance, INSTANCE_PENDING_DEPTH);
    RemoveMarked(&g_ObjectChangeList, instance, INSTANCE_PENDING_OBJECT);
}

void Run_ClearPendingLists()
{
    // Without a room the changes cannot be processed and are simply dropped below.
    if (g_ActivationChangeList.count > 0 && Room_Current)
        Room_Current->ProcessActivation();
    Empty(&g_ActivationChangeList, INSTANCE_PENDING_ACTIVATION);
}

void Run_ClearDepthChanges()
{
    Empty(&g_DepthChangeList, INSTANCE_PENDING_DEPTH);
}

void Run_ApplyDepthChanges()
{
    CRoom* room = Room_Current;
    InstanceList& list = g_DepthChangeList;
    if (room && g_GameVersion2) {
        for (int32_t i = 0; i < list.count; ++i)
            Layer_UpdateInstanceDepth(room, list.items[i]);
    } else if (room) {
        // All are unlinked before any goes back, so InsertByDepth does not meet an instance still
        // at the place of its old depth. Both passes skip deactivated instances, so what is
        // inserted was unlinked first.
        for (int32_t i = 0; i < list.count; ++i) {
            if (!(list.items[i]->instanceFlags & INSTANCE_FLAG_DEACTIVATED))
                room->UnlinkInstance(list.items[i]);
        }
        for (int32_t i = 0; i < list.count; ++i) {
            if (!(list.items[i]->instanceFlags & INSTANCE_FLAG_DEACTIVATED))
                room->InsertByDepth(list.items[i]);
        }
    }
    Empty(&list, INSTANCE_PENDING_DEPTH);
}

void UpdateActiveLists()
{
    ProfilerScope section(PROFILE_UPDATE_ACTIVE_LISTS);
    Run_ClearPendingLists();
    InstanceList& changed = g_ObjectChangeList;
    // The count is read anew on each turn, so a change queued while another is applied is handled
    // in the same loop.
    for (int32_t i = 0; i < changed.count; ++i) {
        changed.items[i]->ApplyObjectChange();
        changed.items[i]->instanceFlags &= ~INSTANCE_FLAG_OBJECT_CHANGE;
    }
    Empty(&changed, INSTANCE_PENDING_OBJECT);
    // Runs after activation and object changes, so depth changes those steps queue are applied in
    // the same call.
    if (g_DepthChangeList.count > 0)
        Run_ApplyDepthChanges();
    for (int32_t i = 0; i < g_ParticleDepthList.count; ++i)
        ParticleSystem_ApplyDepthChange(g_ParticleDepthList.items[i]);
    // The entries are plain indexes with no pending bit, so resetting the count is enough.
    g_ParticleDepthList.count = 0;
    Audio_PollOgg();
}

void InstanceLists_Free()
{
    FreeList(&g_ActivationChangeList, INSTANCE_PENDING_ACTIVATION);
    FreeList(&g_ObjectChangeList, INSTANCE_PENDING_OBJECT);
    FreeList(&g_DepthChangeList, INSTANCE_PENDING_DEPTH);
    MemoryManager_Free(g_ParticleDepthList.items);
    g_ParticleDepthList = {};
}
