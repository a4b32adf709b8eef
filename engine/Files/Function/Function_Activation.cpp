/*
 * Switches room instances off and on for scripts. The bulk operations first take a snapshot of
 * matching instances from the room's lists, then change them one by one, because a change may
 * disturb the list being walked. Instance flags decide who qualifies, and g_ActivationChangeList
 * tells whether one list is enough. Instance_ActivateObject serves both its builtin and native
 * callers.
 */
#include "Files/Function/Function_Activation.h"

#include <vector>

#include "Files/Code/Arguments.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Instance_Resources.h"
#include "Files/Room/Room.h"

namespace {

constexpr uint32_t kStateFlags = INSTANCE_FLAGS_NOT_LIVE;

struct Region {
    float left, top, right, bottom;
};

// Equality after masking, not a simple bit test: an instance that is deactivated and also carries
// another flag of the mask does not qualify.
bool ExactlyDeactivated(const CInstance* instance)
{
    return (instance->instanceFlags & kStateFlags) == INSTANCE_FLAG_DEACTIVATED;
}

bool NotDestroyed(const CInstance* instance)
{
    return !(instance->instanceFlags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_DEFERRED));
}

bool ReactivationsPending()
{
    return g_ActivationChangeList.count > 0;
}

// The room's instances that pass the filter: the active list, then, while
// reactivations are pending, the inactive list. A snapshot, so that the
// changes made while walking it do not disturb the walk.
template <typename Filter>
std::vector<CInstance*> Snapshot(bool activeFirst, Filter filter)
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
    // The flag chooses a list only while nothing is pending: true walks the active list, false the
    // inactive one. With changes pending both conditions hold, and the active list comes first
    // either way.
    if (activeFirst || ReactivationsPending())
        add(Room_Current->activeHead);
    if (!activeFirst || ReactivationsPending())
        add(Room_Current->inactiveHead);
    return found;
}

std::vector<CInstance*> LiveInstances()
{
    return Snapshot(true, [](const CInstance* i) { return i->IsLive(); });
}

std::vector<CInstance*> DeactivatedInstances()
{
    return Snapshot(false, ExactlyDeactivated);
}

// Touching the region's edge is not outside.
bool BoxOutside(CInstance* instance, const Region& r)
{
    // The box fields are stale while this flag is set, so they are recomputed before the
    // comparison.
    if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(instance, true);
    return instance->bboxTop > r.bottom || r.top > instance->bboxBottom || instance->bboxLeft > r.right ||
           r.left > instance->bboxRight;
}

bool PositionOutside(const CInstance* instance, const Region& r)
{
    return instance->y > r.bottom || r.top > instance->y || instance->x > r.right || instance->x < r.left;
}

bool HasShape(const CInstance* instance)
{
    // A negative frame count is treated as no image. One usable sprite or mask is enough.
    return InstanceSprite_FrameCount(instance->spriteIndex) >= 0 || InstanceSprite_FrameCount(instance->maskIndex) >= 0;
}

Region ReadRegion(const RValue* args)
{
    const float left = Arg_GetFloat(args, 0), top = Arg_GetFloat(args, 1);
    // The script passes a position and a size: 10, 20, 30, 40 becomes left 10, top 20, right 40,
    // bottom 60.
    return {left, top, left + Arg_GetFloat(args, 2), top + Arg_GetFloat(args, 3)};
}

// Undoes a mass deactivation for the calling instance. The destroyed check keeps an instance
// marked for removal from being revived.
void KeepSelf(VXObjectBase* self)
{
    CInstance* instance = Instance_FromObject(self);
    if (instance && NotDestroyed(instance) && (instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED))
        instance->Activate();
}

}  // namespace

void F_InstanceDeactivateAll(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const bool notme = Arg_GetBool(args, 0);
    for (CInstance* instance : LiveInstances())
        instance->Deactivate();
    if (notme)
        KeepSelf(self);
}

void F_InstanceDeactivateObject(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    InstanceIterator it;
    InstanceIterator_Begin(&it, Arg_GetInt32(args, 0), self, other, false);
    std::vector<CInstance*> found;
    for (VXObjectBase* object; (object = InstanceIterator_Get(&it)); InstanceIterator_Next(&it)) {
        CInstance* instance = Instance_FromObject(object);
        if (instance && instance->IsLive())
            found.push_back(instance);
    }
    // Deactivation waits until the iterator has finished, so it cannot upset the iteration.
    for (CInstance* instance : found)
        instance->Deactivate();
}

void F_InstanceDeactivateRegion(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const Region region = ReadRegion(args);
    const bool inside = Arg_GetBool(args, 4), notme = Arg_GetBool(args, 5);
    for (CInstance* instance : LiveInstances()) {
        // With inside true, instances touching the region are deactivated; with inside false,
        // those wholly outside it.
        if (BoxOutside(instance, region) != inside)
            instance->Deactivate();
    }
    if (notme)
        KeepSelf(self);
}

void F_InstanceActivateAll(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    for (CInstance* instance : DeactivatedInstances())
        instance->SetActive(false);
}

void F_InstanceActivateObject(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Instance_ActivateObject(self, other, Arg_GetInt32(args, 0));
}

void F_InstanceActivateRegion(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const Region region = ReadRegion(args);
    const bool inside = Arg_GetBool(args, 4);
    for (CInstance* instance : DeactivatedInstances()) {
        // An instance without sprite or mask is judged by its x and y instead of a box.
        const bool outside = HasShape(instance) ? BoxOutside(instance, region) : PositionOutside(instance, region);
        // Checked again because the snapshot was filtered before the loop, and earlier activations
        // may have changed this instance.
        if (outside != inside && ExactlyDeactivated(instance))
            instance->Activate();
    }
}

void Instance_ActivateObject(VXObjectBase* self, VXObjectBase* other, int32_t target)
{
    // Self and other need only be undestroyed; unlike the cases below, they are not required to be
    // deactivated.
    if (target == -1 || target == -2) {
        CInstance* instance = Instance_FromObject(target == -1 ? self : other);
        if (instance && NotDestroyed(instance))
            instance->Activate();
        return;
    }
    // Numbers from 100000 up are instance ids: 100005 is looked up directly, while 7 is matched as
    // an object below.
    if (target >= 100000) {
        CInstance* instance = Instance_FindById(target);
        if (instance && ExactlyDeactivated(instance))
            instance->Activate();
        return;
    }
    for (CInstance* instance : DeactivatedInstances()) {
        if (target == -3 || Instance_IsOfObject(instance, target))
            instance->Activate();
    }
}
