// Deactivation and reactivation flip the flag at once; the move between the
// room's lists waits for UpdateActiveLists, so an instance deactivated and
// reactivated in one frame never moves.
#include "Files/Object/Instance_Activation.h"

#include <vector>

#include "Files/Collision/CollisionTree.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Instance_Resources.h"
#include "Files/Room/Room.h"

namespace {

constexpr uint32_t kActivationStateFlags = INSTANCE_FLAGS_NOT_LIVE;

// Both flags go up together, since an instance that leaves one room list joins the other.
void MarkListsDirty()
{
    g_DeactivatedListDirty = true;
    g_ActiveListDirty = true;
}

// Compares the whole masked state: 0x2 alone passes, while 0x3 (also deleted) or 0x100002
// (destruction deferred) fails, so a dying instance is not reactivated through this test.
bool ExactlyDeactivated(const CInstance* instance)
{
    return (instance->instanceFlags & kActivationStateFlags) == INSTANCE_FLAG_DEACTIVATED;
}

bool NotDestroyed(const CInstance* instance)
{
    return !(instance->instanceFlags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_DEFERRED));
}

// Deactivate queues on the same list, so a waiting deactivation counts here too.
bool ReactivationsPending()
{
    return g_ActivationChangeList.count > 0;
}

// The room's instances that pass the filter: the active list, then, while
// reactivations are pending, the inactive list. A snapshot, so that the
// changes made while walking it do not disturb the walk.
template <typename Filter>
std::vector<CInstance*> RoomSnapshot(bool activeFirst, Filter filter)
{
    std::vector<CInstance*> found;
    if (!Room_Current)
        return found;
    auto add = [&](CInstance* head) {
        for (CInstance* instance = head; instance; instance = instance->nextInstance) {
            if (filter(instance))
                found.push_back(instance);
        }
    };
    // With an empty queue one list is enough, and activeFirst picks it. While changes wait, an
    // instance stays in its old list although its flag has flipped, so both are walked, active one
    // first, and the filter decides by the flags.
    if (activeFirst || ReactivationsPending())
        add(Room_Current->activeHead);
    if (!activeFirst || ReactivationsPending())
        add(Room_Current->inactiveHead);
    return found;
}

std::vector<CInstance*> LiveRoomInstances()
{
    return RoomSnapshot(true, [](const CInstance* i) { return i->IsLive(); });
}

std::vector<CInstance*> DeactivatedRoomInstances()
{
    return RoomSnapshot(false, ExactlyDeactivated);
}

bool BoxOutsideRegion(CInstance* instance, const InstanceRegion& r)
{
    // A stale box must be recomputed before it is compared.
    if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(instance, true);
    // Touching edges count as inside: a box whose right edge is 100 is not outside a region that
    // starts at 100.
    return instance->bboxTop > r.bottom || r.top > instance->bboxBottom || instance->bboxLeft > r.right ||
        r.left > instance->bboxRight;
}

bool PositionOutsideRegion(const CInstance* instance, const InstanceRegion& r)
{
    return instance->y > r.bottom || r.top > instance->y || instance->x > r.right || instance->x < r.left;
}

// An instance with neither has no shape to build a box from, so Instance_ActivateRegion tests its
// position instead.
bool HasSpriteOrMask(const CInstance* instance)
{
    return InstanceSprite_FrameCount(instance->spriteIndex) >= 0 || InstanceSprite_FrameCount(instance->maskIndex) >= 0;
}

// Runs after the deactivation pass and reverses it for self. A self that was already deactivated
// before the pass is activated as well.
void KeepSelfActive(VXObjectBase* self)
{
    CInstance* instance = Instance_FromObject(self);
    if (instance && NotDestroyed(instance) && (instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED))
        instance->Activate();
}

}  // namespace

void CInstance::Deactivate()
{
    // Queued only when the instance is not yet in the deactivated list. One reactivated earlier
    // but not moved is already where the flag will want it.
    if (!(instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST))
        InstanceList_AddOnce(&g_ActivationChangeList, this, INSTANCE_PENDING_ACTIVATION);
    // Read before the flag is set, so that a repeated call does not mark the lists dirty again.
    const bool wasActive = !(instanceFlags & INSTANCE_FLAG_DEACTIVATED);
    instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    if (wasActive)
        MarkListsDirty();
}

void CInstance::Activate()
{
    // The mirror of Deactivate: only an instance that sits in the deactivated list has a move to
    // wait for.
    if (instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST)
        InstanceList_AddOnce(&g_ActivationChangeList, this, INSTANCE_PENDING_ACTIVATION);
    const bool wasDeactivated = instanceFlags & INSTANCE_FLAG_DEACTIVATED;
    // Only a real reactivation puts the instance up for the collision tree again; a call on an
    // active one leaves the tree alone.
    if (wasDeactivated)
        CollisionTree_MarkDirty(this);
    instanceFlags &= ~INSTANCE_FLAG_DEACTIVATED;
    if (wasDeactivated)
        MarkListsDirty();
}

// Queued like the two above, so that the room's lists follow the flag.
void CInstance::SetActive(bool deactivate)
{
    if (deactivate)
        Deactivate();
    else
        Activate();
}

void Instance_DeactivateAll(VXObjectBase* self, bool notme)
{
    for (CInstance* instance : LiveRoomInstances())
        instance->Deactivate();
    if (notme)
        KeepSelfActive(self);
}

void Instance_DeactivateObject(VXObjectBase* self, VXObjectBase* other, int32_t target)
{
    InstanceIterator it;
    InstanceIterator_Begin(&it, target, self, other, false);
    std::vector<CInstance*> found;
    for (VXObjectBase* object; (object = InstanceIterator_Get(&it)); InstanceIterator_Next(&it)) {
        CInstance* instance = Instance_FromObject(object);
        if (instance && instance->IsLive())
            found.push_back(instance);
    }
    // Deactivation starts only after the walk has ended, because Deactivate adds to the
    // activation-change list, which the iterator scans itself.
    for (CInstance* instance : found)
        instance->Deactivate();
}

void Instance_DeactivateRegion(VXObjectBase* self, const InstanceRegion& region, bool inside, bool notme)
{
    for (CInstance* instance : LiveRoomInstances()) {
        // With inside true, a box that meets the region gives false != true and is deactivated;
        // with inside false, only boxes wholly outside are.
        if (BoxOutsideRegion(instance, region) != inside)
            instance->Deactivate();
    }
    if (notme)
        KeepSelfActive(self);
}

void Instance_ActivateAll()
{
    for (CInstance* instance : DeactivatedRoomInstances())
        instance->SetActive(false);
}

void Instance_ActivateObject(VXObjectBase* self, VXObjectBase* other, int32_t target)
{
    if (target == -1 || target == -2) {
        CInstance* instance = Instance_FromObject(target == -1 ? self : other);
        // Self and other may be active already; Activate then leaves the flag as it is. The id
        // branch below accepts only deactivated instances.
        if (instance && NotDestroyed(instance))
            instance->Activate();
        return;
    }
    if (target >= 100000) {
        CInstance* instance = Instance_FindById(target);
        if (instance && ExactlyDeactivated(instance))
            instance->Activate();
        return;
    }
    for (CInstance* instance : DeactivatedRoomInstances()) {
        // Target -3 takes every deactivated instance; an object index also takes those of its
        // descendants.
        if (target == -3 || Instance_IsOfObject(instance, target))
            instance->Activate();
    }
}

void Instance_ActivateRegion(const InstanceRegion& region, bool inside)
{
    for (CInstance* instance : DeactivatedRoomInstances()) {
        const bool outside = HasSpriteOrMask(instance) ? BoxOutsideRegion(instance, region)
                                                       : PositionOutsideRegion(instance, region);
        // The state is read again at this point rather than taken from the snapshot. The
        // comparison works as in Instance_DeactivateRegion, so inside selects the same side of the
        // region.
        if (outside != inside && ExactlyDeactivated(instance))
            instance->Activate();
    }
}
