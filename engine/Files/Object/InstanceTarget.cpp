/*
 * Turns a target number into one object, instance or id. The functions that take self and other
 * read the negative targets through them, and the first two leave the search to the instance
 * iterator with deactivated instances left out. Instance_ResolveTarget has no self or other and
 * searches the object's list, the two change lists and the id map itself.
 */
#include "Files/Object/InstanceTarget.h"

#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Object.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr int32_t kTargetFirstId = 100000;

CInstance* FirstLiveOf(const InstanceList& list, int32_t objectIndex)
{
    for (int32_t i = 0; i < list.count; ++i) {
        CInstance* instance = list.items[i];
        if (instance->IsLive() && Instance_IsOfObject(instance, objectIndex))
            return instance;
    }
    return nullptr;
}

}  // namespace

// Liveness is not tested here, so a caller that needs a live instance must check the result.
VXObjectBase* Instance_FirstOfTarget(VXObjectBase* self, VXObjectBase* other, int32_t target)
{
    InstanceIterator it;
    InstanceIterator_Begin(&it, target, self, other, false);
    return InstanceIterator_Get(&it);
}

// Counts n from 0 over live instances only: with a live, a deactivated and another live one, n = 1
// gives the third. The global object is no instance and gives null.
CInstance* Instance_NthOfTarget(VXObjectBase* self, VXObjectBase* other, int32_t target, int32_t n)
{
    InstanceIterator it;
    InstanceIterator_Begin(&it, target, self, other, false);
    for (VXObjectBase* object = InstanceIterator_Get(&it); object;
         InstanceIterator_Next(&it), object = InstanceIterator_Get(&it)) {
        CInstance* instance = Instance_FromObject(object);
        if (instance && instance->IsLive() && n-- == 0)
            return instance;
    }
    return nullptr;
}

int32_t Instance_TargetId(VXObjectBase* self, VXObjectBase* other, int32_t target)
{
    if (target != TARGET_SELF && target != TARGET_OTHER)
        return target;
    const CInstance* instance = Instance_FromObject(target == TARGET_SELF ? self : other);
    return instance ? instance->id : TARGET_NOONE;
}

CInstance* Instance_ResolveTarget(int32_t target)
{
    const CObject* object = target >= 0 && target < kTargetFirstId ? Object_Find(target) : nullptr;
    if (object) {
        CInstance* taken = nullptr;
        for (const ObjectInstanceNode* node = object->allInstances.head; node; node = node->next) {
            if (node->instance && node->instance->IsLive()) {
                taken = node->instance;
                break;
            }
        }
        if (taken) {
            // Later matches override earlier ones: a reactivated instance wins over a changed one,
            // which wins over the object's own list.
            if (CInstance* changed = FirstLiveOf(g_ObjectChangeList, target))
                taken = changed;
            if (CInstance* reactivated = FirstLiveOf(g_ActivationChangeList, target))
                return reactivated;
            return taken;
        }
    }
    // Ids from 100000 come straight here, as does an object index that found no live instance.
    if (CInstance* instance = Instance_FindById(target))
        return instance;
    Error_Print("Unable to find any instance for object index '%d' name '%s'", target,
                object ? Object_GetName(target) : "(null)");
    return nullptr;
}
