// The instances of a room: the active list in depth order, the deactivated
// list, creation into the room, removal and the purge of destroyed instances.
// A room holds each of its instances as a collector root; the purge drops
// the root and the collector frees the instance.
#include <cstring>

#include "Files/Code/Code.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Event_Context.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Event_Eligible.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Load.h"
#include "Files/Room/Room_Run.h"
#include "Files/Room/Room_Table.h"
#include "Lumbrix/FrameState.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// A purge of 250 destroyed instances keeps the collision tree; from 251 on the tree is deleted
// before the purge and rebuilt once after it.
constexpr int32_t kPurgeRebuildsTree = 250;

struct InstanceChain {
    CInstance** head;
    CInstance** tail;
    int32_t* count;
};

// Works on either list through pointers to the room's own head, tail and count, so a missing
// neighbour means that end of the list has to move. The instance must be in the given chain, or
// the wrong ends and count are changed.
void Unlink(InstanceChain chain, CInstance* instance)
{
    if (instance->previousInstance)
        instance->previousInstance->nextInstance = instance->nextInstance;
    else
        *chain.head = instance->nextInstance;
    if (instance->nextInstance)
        instance->nextInstance->previousInstance = instance->previousInstance;
    else
        *chain.tail = instance->previousInstance;
    // The links are cleared, so a walk that may unlink has to read the next instance beforehand.
    instance->nextInstance = instance->previousInstance = nullptr;
    --*chain.count;
}

// An object whose ancestor takes part in collisions keeps its instances in the tree too.
void InheritTreeMembership(CObject* object)
{
    if (!object || (object->flags & (OBJECT_COLLISIONS | OBJECT_IN_COLLISION_TREE)))
        return;
    // The nearest flagged ancestor settles it. The flag is stored on the object itself, so its
    // later instances stop at the test above without climbing again.
    for (const CObject* ancestor = object->parent; ancestor; ancestor = ancestor->parent) {
        if (ancestor->flags & (OBJECT_COLLISIONS | OBJECT_IN_COLLISION_TREE)) {
            object->flags |= OBJECT_IN_COLLISION_TREE;
            return;
        }
    }
}

void PushId(RoomIdList* list, int32_t id)
{
    // Capacity runs 0, 1, 2, 4, 8: the fifth id finds 4 places taken and makes room for 8.
    if (list->count == list->capacity) {
        list->capacity = list->capacity ? list->capacity * 2 : 1;
        list->ids = static_cast<int32_t*>(LX_REALLOC(list->ids, sizeof(int32_t) * uint64_t(list->capacity)));
    }
    list->ids[list->count++] = id;
}

// Reported, not enforced: the instance stays in the room.
void ReportManagedCreation(const CInstance* instance)
{
    if ((instance->instanceFlags & INSTANCE_FLAG_MANAGED) && Rollback_ReadOnlyDepth > 0)
        Error_Print("Unable to create managed object during draw or destroy event and before the rollback start "
                    "event. %s",
                    Rollback_ReadOnlyReason);
}

// The new id is stored before it is returned, so the next call goes on from it: a last id of 41
// gives 42, then 43.
int32_t NextInstanceId()
{
    const int32_t id = Room_GetLastInstanceId() + 1;
    Room_SetLastInstanceId(id);
    return id;
}

}  // namespace

void CRoom::InsertByDepth(CInstance* instance)
{
    // A null place means nothing comes before the instance, and it becomes the new head.
    CInstance* after = DepthIndex_FindPlace(activeIndex, activeTail, instance->depth);
    instance->previousInstance = after;
    instance->nextInstance = after ? after->nextInstance : activeHead;
    if (instance->nextInstance)
        instance->nextInstance->previousInstance = instance;
    else
        activeTail = instance;
    if (after)
        after->nextInstance = instance;
    else
        activeHead = instance;
    ++activeCount;
    // Records the depth this place was chosen by, apart from the depth field itself.
    instance->sortedDepth = instance->depth;
    DepthIndex_InsertAfter(&activeIndex, after, instance);
}

// Inactive instances stand in order of arrival, without a depth index. The instance must already
// be out of the active list, since both links are overwritten; the flag set at the end is what
// UnlinkInstance later chooses the list by.
void CRoom::AppendInactive(CInstance* instance)
{
    instance->nextInstance = nullptr;
    instance->previousInstance = inactiveTail;
    if (inactiveTail)
        inactiveTail->nextInstance = instance;
    else
        inactiveHead = instance;
    inactiveTail = instance;
    ++inactiveCount;
    instance->instanceFlags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
}

// The list flag, not the deactivated flag, says where the instance is: a
// deactivation stays in the active list until the lists are updated.
void CRoom::UnlinkInstance(CInstance* instance)
{
    if (instance->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) {
        Unlink({&inactiveHead, &inactiveTail, &inactiveCount}, instance);
        return;
    }
    Unlink({&activeHead, &activeTail, &activeCount}, instance);
    // The index covers the active list alone, which is why the inactive branch returns before
    // this.
    DepthIndex_Remove(&activeIndex, instance);
}

// The depth must be set by now, since the place in the active list is found from it. Layer and
// collision tree are left to the callers, which differ in how they choose the layer.
void CRoom::JoinInstance(CInstance* instance)
{
    GC_AddRoot(instance);
    InsertByDepth(instance);
    Instance_MapInsert(instance);
}

CInstance* CRoom::CreateInstance(float x, float y, int32_t depth, int32_t objectIndex)
{
    auto* instance = new CInstance(x, y, NextInstanceId(), objectIndex, true);
    instance->depth = float(depth);
    instance->RefreshPhysicsBody(this);
    JoinInstance(instance);
    Layer_AssignInstance(this, instance);
    // The object's flag is settled before the instance is offered to the tree, so the first
    // instance of an inheriting object is offered with the flag already in place.
    InheritTreeMembership(instance->object);
    CollisionTree_AddInstance(instance);
    ReportManagedCreation(instance);
    return instance;
}

// Takes its depth from the layer instead of an argument. A null layer returns before
// NextInstanceId, so no id is used up.
CInstance* CRoom::AddInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex)
{
    if (!layer)
        return nullptr;
    auto* instance = new CInstance(x, y, NextInstanceId(), objectIndex, true);
    instance->depth = float(layer->depth);
    instance->RefreshPhysicsBody(this);
    JoinInstance(instance);
    Layer_AddInstance(this, layer, instance);
    InheritTreeMembership(instance->object);
    CollisionTree_AddInstance(instance);
    ReportManagedCreation(instance);
    return instance;
}

// For an instance made elsewhere: it keeps its id and depth, and its physics body is not refreshed
// here.
void CRoom::AddInstance(CInstance* instance)
{
    JoinInstance(instance);
    Layer_AssignInstance(this, instance);
    InheritTreeMembership(instance->object);
    CollisionTree_AddInstance(instance);
}

// With release false the collector root stays, so the instance outlives its removal; Detach in the
// room run relies on this to carry instances to the next room.
void CRoom::RemoveInstance(CInstance* instance, bool release)
{
    Layer_RemoveInstance(this, instance);
    Instance_MapRemove(instance);
    CInstance_Unlink(instance);
    if (release)
        GC_RemoveRoot(instance);
    UnlinkInstance(instance);
}

// Moves instances between the two lists to match their deactivated flag. The object's instance
// list follows: joined on activation, left on deactivation.
void CRoom::ProcessActivation()
{
    for (CInstance* instance = inactiveHead; instance;) {
        CInstance* next = instance->nextInstance;
        if (!(instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED)) {
            // Unlinked while the list flag is still set, because UnlinkInstance picks the chain by
            // it. Clearing the flag first would take the instance off the active chain, where it
            // is not.
            UnlinkInstance(instance);
            instance->instanceFlags &= ~INSTANCE_FLAG_IN_DEACTIVATED_LIST;
            InsertByDepth(instance);
            Object_AddInstance(instance->object, instance);
            Layer_SortInstanceElement(this, instance);
        }
        instance = next;
    }
    // Instances the first pass brought back have the deactivated flag clear, so this pass leaves
    // them where they are.
    for (CInstance* instance = activeHead; instance;) {
        CInstance* next = instance->nextInstance;
        if (instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) {
            // The list flag is not set yet, so this leaves the active list and the depth index;
            // AppendInactive then sets it.
            UnlinkInstance(instance);
            AppendInactive(instance);
            Object_RemoveInstance(instance->object, instance);
            Layer_SortInstanceElement(this, instance);
        }
        instance = next;
    }
}

// The instance leaves the room for good: the collector frees it once nothing refers to it.
void CRoom::DropInstance(CInstance* instance)
{
    Layer_RemoveInstance(this, instance);
    Instance_MapRemove(instance);
    UnlinkInstance(instance);
    CInstance_Unlink(instance);
    GC_RemoveRoot(instance);
}

// Serves both lists, as DropInstance finds the right chain from the instance's own flag. The next
// instance is read first because dropping clears the links.
void CRoom::PurgeList(CInstance* head)
{
    for (CInstance* instance = head; instance;) {
        CInstance* next = instance->nextInstance;
        if (instance->instanceFlags & INSTANCE_FLAG_DELETED)
            DropInstance(instance);
        instance = next;
    }
}

// Two stages: deferred destructions that have come due are carried out first, then the instances
// flagged as deleted are dropped from both lists.
void CRoom::DeleteMarkedInstances(bool nextFrame)
{
    // With nextFrame in frame 100 the limit is 101, so a destruction deferred in frame 100 is
    // already due; otherwise the frame limit set elsewhere decides.
    const int64_t due = nextFrame ? Run_FrameNumber + 1 : Run_DestroyFrameLimit;
    // The walk ends early once no deferred destruction is left, which also makes it cost nothing
    // when there is none.
    for (CInstance* instance = activeHead; instance && g_DeferredDestroyCount > 0;) {
        CInstance* next = instance->nextInstance;
        if ((instance->instanceFlags & INSTANCE_FLAG_DESTROY_DEFERRED) && instance->deferredDestroyFrame < due) {
            if (instance->instanceFlags & INSTANCE_FLAG_DEFERRED_RUNS_DESTROY)
                Command_DestroyInstance(instance);
            else
                Instance_DestroyWithoutEvent(instance);
            --g_DeferredDestroyCount;
        }
        instance = next;
    }
    // Without a destroyed instance neither list is walked.
    if (g_DestroyedInstanceCount <= 0)
        return;
    const bool many = g_DestroyedInstanceCount > kPurgeRebuildsTree;
    if (many)
        CollisionTree_Delete();
    // Both purges lie between the deletion and the rebuild of the tree, so a large purge builds
    // the new tree from lists that no longer hold the dropped instances.
    PurgeList(activeHead);
    PurgeList(inactiveHead);
    if (many)
        CollisionTree_Rebuild(false);
    g_DestroyedInstanceCount = 0;
}

// A persistent instance the events make gets none: a Clean Up that makes
// one would otherwise keep the walk going.
void CRoom::CleanUpPersistent()
{
    const int64_t stamp = Event_TakeStamp();
    for (CInstance* instance = activeHead; instance;) {
        CInstance* next = instance->nextInstance;
        // With a stamp of 7, an instance stamped 7 or lower gets its clean-up and one stamped 8 is
        // passed over.
        if ((instance->instanceFlags & INSTANCE_FLAG_PERSISTENT) && instance->creationStamp <= stamp)
            Instance_CleanUp(instance);
        instance = next;
    }
}

void CRoom::DeleteAllActive()
{
    // The head is read afresh each round, so this ends only because DropInstance takes the head
    // off this very list. That needs the list flag to be clear on active instances.
    while (CInstance* instance = activeHead)
        DropInstance(instance);
}

void CRoom::DeleteAllInactive()
{
    // Ends for the same reason, here because AppendInactive has set the list flag on each
    // instance.
    while (CInstance* instance = inactiveHead)
        DropInstance(instance);
}

// An added definition runs no creation or pre-create code.
int32_t CRoom::AddInstanceDefinition(int32_t x, int32_t y, int32_t objectIndex)
{
    const int32_t id = NextInstanceId();
    // Zeroed first, so fields not set below, such as the angle and the image index, start at 0.
    RoomInstanceDefinition entry{};
    entry.x = x;
    entry.y = y;
    entry.objectIndex = objectIndex;
    entry.id = id;
    entry.creationCode = -1;
    entry.xscale = entry.yscale = 1.0f;
    entry.imageSpeed = 1.0f;
    // Read back as alpha 255 / 255 = 1 in the top byte and a white blend in the lower three.
    entry.colour = 0xFFFFFFFF;
    entry.preCreateCode = -1;
    RoomEntryList_Append(&instances, &entry, ROOM_INSTANCE_ENTRY_SIZE);
    return id;
}

// No event runs here: the room start runs them in the order of the new ids.
void CRoom::InstantiateDefinitions()
{
    newInstanceIds.count = 0;
    for (int32_t i = 0; i < instances.count; ++i) {
        RoomInstanceDefinition d;
        // The entry is a plain byte pointer into the record, so it is copied out instead of being
        // cast, which would need proper alignment.
        memcpy(&d, instances.entries[i], sizeof(d));
        // A definition without an object is passed over, and so is one whose id belongs to a
        // carried instance, which would otherwise exist twice.
        if (d.objectIndex < 0 || Run_IsCarriedId(d.id))
            continue;
        auto* instance = new CInstance(float(d.x), float(d.y), d.id, d.objectIndex, true);
        instance->creationCode = Code_Get(d.creationCode);
        instance->preCreateCode = Code_Get(d.preCreateCode);
        instance->SetImageXScale(d.xscale);
        instance->SetImageYScale(d.yscale);
        instance->imageSpeed = d.imageSpeed;
        instance->imageIndex = float(d.imageIndex);
        instance->imageBlend = d.colour & 0xFFFFFF;
        // The top byte is the alpha: 0x80FF0000 gives blend 0xFF0000 and alpha 128 / 255, about
        // 0.5.
        instance->imageAlpha = float(d.colour >> 24) / 255.0f;
        instance->SetImageAngle(d.angle);
        Run_CurrentResourceId = instance->objectIndex;
        instance->RefreshPhysicsBody(this);
        // The layer comes from the element already recorded for this id. Without a map or an entry
        // the instance gets no layer here.
        if (const InstanceElementMap::Entry* element = instanceMap ? instanceMap->Find(d.id) : nullptr)
            Layer_AddInstance(this, element->value->layer, instance);
        JoinInstance(instance);
        CollisionTree_AddInstance(instance);
        // Ids are kept, not pointers: the creation events look each instance up again and pass
        // over those that are gone.
        PushId(&newInstanceIds, d.id);
    }
    BuildRunningTiles();
}

// Copies keep the ids of their originals, and the source room is only read.
void CRoom::CopyInstances(const CRoom* source)
{
    for (const CInstance* from = source->activeHead; from; from = from->nextInstance) {
        auto* instance = new CInstance(from->x, from->y, from->id, from->objectIndex, false);
        Instance_CopyFrom(instance, from, true);
        JoinInstance(instance);
    }
    for (const CInstance* from = source->inactiveHead; from; from = from->nextInstance) {
        auto* instance = new CInstance(from->x, from->y, from->id, from->objectIndex, false);
        Instance_CopyFrom(instance, from, false);
        // Done step by step instead of through JoinInstance, which would put the copy into the
        // active list. Appending at the tail keeps the source's order.
        GC_AddRoot(instance);
        AppendInactive(instance);
        Instance_MapInsert(instance);
    }
}
