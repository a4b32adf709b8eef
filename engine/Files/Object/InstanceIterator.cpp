/*
 * Walks the instances a target number means, one at a time, with the whole state held in the
 * iterator struct. Begin turns the target into a single value, the room's active list or an
 * object's own list; Get gives the current entry, and Next steps past it. For an object the walk
 * runs in stages: its own list, then the object-change list, the activation-change list and the
 * deactivated list. Next leaves the first stage, while Get moves between the later ones, so each
 * Next must be followed by a Get to learn whether anything is left.
 */
#include "Files/Object/InstanceIterator.h"

#include "Files/Code/Value/Array.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"

namespace {

constexpr int32_t kObjectList = 0;
constexpr int32_t kObjectChanges = 1;
constexpr int32_t kActivationChanges = 2;
constexpr int32_t kDeactivated = 3;
constexpr int32_t kIteratorFirstId = 100000;

void InstanceIterator_Single(InstanceIterator* it, VXObjectBase* object)
{
    it->mode = ITERATOR_SINGLE;
    it->single = object;
}

// The first instance of the list from the iterator's position that belongs
// to the target; the position stays on it.
CInstance* ScanList(InstanceIterator* it, const InstanceList& list, uint32_t requiredFlag)
{
    // A required flag of 0 lets every entry through to the object test.
    for (; it->position < list.count; ++it->position) {
        CInstance* instance = list.items[it->position];
        if ((instance->instanceFlags & requiredFlag) == requiredFlag && Instance_IsOfObject(instance, it->target))
            return instance;
    }
    return nullptr;
}

}  // namespace

// An instance bound to no object belongs to none, whatever the index.
bool Instance_IsOfObject(const CInstance* instance, int32_t objectIndex)
{
    const CObject* object = instance->object;
    return object && (object->index == objectIndex || Object_HasAncestor(object, objectIndex));
}

void InstanceIterator_Begin(InstanceIterator* it, int32_t target, VXObjectBase* self, VXObjectBase* other,
                            bool includeDeactivated)
{
    *it = {};
    it->target = target;
    it->includeDeactivated = includeDeactivated ? 1 : 0;
    switch (target) {
    case TARGET_SELF:
        return InstanceIterator_Single(it, self);
    case TARGET_OTHER:
        return InstanceIterator_Single(it, other);
    case TARGET_GLOBAL:
        return InstanceIterator_Single(it, g_pGlobalObject);
    case TARGET_ALL:
        it->mode = ITERATOR_ALL;
        it->activeCursor = Room_Current ? Room_Current->activeHead : nullptr;
        return;
    default:
        break;
    }
    // From here on a number is an id or an object index: 100005 is looked up in the id map, 7 as
    // an object. Other negative numbers, such as -4, find no object and give an empty walk.
    if (target >= kIteratorFirstId)
        return InstanceIterator_Single(it, Instance_FindById(target));
    it->object = target >= 0 ? Object_Find(target) : nullptr;
    if (!it->object)
        return InstanceIterator_Single(it, nullptr);
    it->node = it->object->allInstances.head;
    // An object without instances starts at the object-change list, at position 0 from the
    // clearing above.
    it->mode = it->node && it->node->instance ? kObjectList : kObjectChanges;
}

VXObjectBase* InstanceIterator_Get(InstanceIterator* it)
{
    switch (it->mode) {
    case ITERATOR_SINGLE:
        return it->single;
    case ITERATOR_ALL:
        return it->activeCursor;
    case kObjectList:
        return it->node ? it->node->instance : nullptr;
    default:
        break;
    }
    if (it->mode == kObjectChanges) {
        if (CInstance* instance = ScanList(it, g_ObjectChangeList, 0))
            return instance;
        it->mode = kActivationChanges;
        it->position = 0;
    }
    if (it->mode == kActivationChanges) {
        // The flag picks entries still filed as deactivated. Instances queued by Deactivate lack
        // it and are passed over here.
        if (CInstance* instance = ScanList(it, g_ActivationChangeList, INSTANCE_FLAG_IN_DEACTIVATED_LIST))
            return instance;
        it->mode = kDeactivated;
        it->position = 0;
        // Otherwise the cursor stays null from Begin, and the walk ends here.
        if (it->includeDeactivated && Room_Current)
            it->deactivatedCursor = Room_Current->inactiveHead;
    }
    // The cursor itself moves to the match, so a second Get without Next gives the same instance.
    while (it->deactivatedCursor && !Instance_IsOfObject(it->deactivatedCursor, it->target))
        it->deactivatedCursor = it->deactivatedCursor->nextInstance;
    return it->deactivatedCursor;
}

void InstanceIterator_Next(InstanceIterator* it)
{
    switch (it->mode) {
    case ITERATOR_SINGLE:
        it->single = nullptr;
        return;
    case ITERATOR_ALL:
        if (it->activeCursor)
            it->activeCursor = it->activeCursor->nextInstance;
        return;
    case kObjectList:
        it->node = it->node ? it->node->next : nullptr;
        // A node without an instance ends this stage just as the end of the list does.
        if (!it->node || !it->node->instance) {
            it->mode = kObjectChanges;
            it->position = 0;
        }
        return;
    case kObjectChanges:
    case kActivationChanges:
        ++it->position;
        return;
    default:
        if (it->deactivatedCursor)
            it->deactivatedCursor = it->deactivatedCursor->nextInstance;
        return;
    }
}
