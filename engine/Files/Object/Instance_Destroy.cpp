/*
 * Destroys the instances a target names in two passes: the first collects them, the second takes
 * each through DestroyOne. There an instance is skipped, deferred for the rollback code, or handed
 * to the destroy command with or without its destroy event.
 */
#include "Files/Object/Instance_Destroy.h"

#include <vector>

#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Object.h"
#include "Lumbrix/FrameState.h"
#include "Platform/ErrorPrint.h"

namespace {

// A managed instance in a rollback session is only marked; the rollback code removes it.
void Defer(CInstance* instance, bool executeEvent)
{
    // The first deferral stands: a later request changes neither the frame, the count nor the
    // choice of event.
    if (instance->instanceFlags & INSTANCE_FLAG_DESTROY_DEFERRED)
        return;
    instance->instanceFlags |= INSTANCE_FLAG_DESTROY_DEFERRED;
    ++g_DeferredDestroyCount;
    instance->deferredDestroyFrame = Run_GetFrameNumber();
    // Both branches write the bit, so a value left from before cannot decide this deferral.
    if (executeEvent)
        instance->instanceFlags |= INSTANCE_FLAG_DEFERRED_RUNS_DESTROY;
    else
        instance->instanceFlags &= ~INSTANCE_FLAG_DEFERRED_RUNS_DESTROY;
}

void DestroyOne(CInstance* instance, bool executeEvent, bool immediate)
{
    if (instance->object && (instance->object->flags & OBJECT_MANAGED) && Rollback_ReadOnlyDepth != 0)
        Error_Print("Unable to destroy managed object during draw or destroy event and before the rollback start "
                    "event.");
    // Tested here rather than while collecting, because the events of an earlier instance in the
    // batch may have deleted or deactivated this one.
    if (instance->instanceFlags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED))
        return;
    if (!immediate && (instance->instanceFlags & INSTANCE_FLAG_MANAGED) && Run_IsRollbackActive()) {
        Defer(instance, executeEvent);
        return;
    }
    if (executeEvent)
        Command_DestroyInstance(instance);
    else
        Instance_DestroyWithoutEvent(instance);
}

}  // namespace

// The target's instances are found before any event runs: the events may
// delete objects, change parents and so the lists the iteration walks.
void Instance_Destroy(VXObjectBase* self, VXObjectBase* other, int32_t target, bool executeEvent, bool immediate)
{
    InstanceIterator it;
    InstanceIterator_Begin(&it, target, self, other, false);
    std::vector<CInstance*> found;
    for (VXObjectBase* object = InstanceIterator_Get(&it); object; object = InstanceIterator_Get(&it)) {
        InstanceIterator_Next(&it);
        // Objects that are not instances are passed over without a report.
        if (CInstance* instance = Instance_FromObject(object))
            found.push_back(instance);
    }
    // The vector holds bare pointers, so the instances must stay allocated until the loop ends,
    // even when an event destroys one further on.
    for (CInstance* instance : found)
        DestroyOne(instance, executeEvent, immediate);
}
