// Deactivation and reactivation flip the flag at once; the move between the
// room's lists waits for UpdateActiveLists, so an instance deactivated and
// reactivated in one frame never moves.
#include "Files/Collision/CollisionTree.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Lists.h"

namespace {

void MarkListsDirty()
{
    g_DeactivatedListDirty = true;
    g_ActiveListDirty = true;
}

}  // namespace

void CInstance::Deactivate()
{
    if (!(instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST))
        InstanceList_AddOnce(&g_ActivationChangeList, this, INSTANCE_PENDING_ACTIVATION);
    const bool wasActive = !(instanceFlags & INSTANCE_FLAG_DEACTIVATED);
    instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    if (wasActive)
        MarkListsDirty();
}

void CInstance::Activate()
{
    if (instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST)
        InstanceList_AddOnce(&g_ActivationChangeList, this, INSTANCE_PENDING_ACTIVATION);
    const bool wasDeactivated = instanceFlags & INSTANCE_FLAG_DEACTIVATED;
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
