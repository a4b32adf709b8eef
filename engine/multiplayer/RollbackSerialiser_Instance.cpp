// Instance records and the instance section of a snapshot.
#include <cstring>
#include <vector>

#include "Files/Object/Instance.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Table.h"
#include "Platform/MemoryManager.h"
#include "multiplayer/RollbackInstanceRecord.h"
#include "multiplayer/RollbackSerialiser.h"
#include "multiplayer/RollbackWrite.h"

namespace {

// Either flag alone keeps an instance out of the snapshot.
constexpr uint32_t kNotSaved = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_DEFERRED;

// Copies the fixed-size part of an instance record. The two masked flags are dropped, so the
// record does not say whether the instance was on a layer or in the collision tree. The box is
// stored left, right, top, bottom.
RollbackInstanceFields Fields(CInstance* instance)
{
    RollbackInstanceFields f;
    f.flags = instance->instanceFlags & ~(INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_COLLISION_TREE);
    f.objectIndex = instance->objectIndex;
    f.spriteIndex = instance->spriteIndex;
    RollbackRecord_TakeRuns(instance, &f);
    f.blend = instance->imageBlend;
    f.maskIndex = instance->maskIndex;
    f.depth = instance->depth;
    f.sortedDepth = instance->sortedDepth;
    f.bbox[0] = instance->bboxLeft;
    f.bbox[1] = instance->bboxRight;
    f.bbox[2] = instance->bboxTop;
    f.bbox[3] = instance->bboxBottom;
    f.persistent = (instance->instanceFlags >> 6) & 1;
    memcpy(f.alarm, instance->alarm, sizeof(f.alarm));
    // Tells whether an InstancePathState follows the fixed fields, so it must agree with the test
    // in RollbackSerialiser_WriteInstance.
    f.hasPath = instance->pathState ? 1 : 0;
    return f;
}

}  // namespace

void Rollback_LiveManagedInstances(std::vector<CInstance*>* live)
{
    live->clear();
    // With no current room the list ends up empty.
    for (CInstance* i = Room_Current ? Room_Current->activeHead : nullptr; i; i = i->nextInstance) {
        if ((i->instanceFlags & INSTANCE_FLAG_MANAGED) && !(i->instanceFlags & kNotSaved))
            live->push_back(i);
    }
}

bool RollbackSerialiser_WriteInstance(RollbackSerialiser* s, IBuffer* buffer, CInstance* instance)
{
    // Must come before Fields, which copies the four box edges as they stand.
    if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(instance, true);
    const RollbackInstanceFields fields = Fields(instance);
    RollbackWrite_Bytes(buffer, &fields, int32_t(sizeof(fields)));
    if (instance->pathState)
        RollbackWrite_Bytes(buffer, instance->pathState, int32_t(sizeof(InstancePathState)));
    // Ten bytes back to back: 4 for the layer id, 2 for mouseOver, 4 for the frame count.
    RollbackWrite_Run<int32_t, int16_t, float>(buffer, instance->layerId, int16_t(instance->mouseOver),
                                               instance->lastFrameCount);
    // The instance is passed as root too, so a variable that refers back to its own instance
    // becomes a root tag.
    RollbackWrite_VariableSection(s, buffer, instance, instance);
    return true;
}

// The id list and the records follow the same order. The two statics are shared by all calls, so
// one save must end before another begins.
bool Rollback_SaveInstances(IBuffer* buffer, uint8_t** idList, int32_t* idListSize, int32_t* count,
                            std::vector<RollbackSavedObject>* objects)
{
    // Kept from save to save, so that it keeps the room the last one needed.
    static std::vector<CInstance*> saved;
    Rollback_LiveManagedInstances(&saved);
    const auto n = int32_t(saved.size());
    // The extra slot holds the count: 3 instances take 16 bytes, and none still takes 4.
    auto* ids = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * (uint64_t(n) + 1), false));
    ids[0] = n;
    for (int32_t i = 0; i < n; ++i)
        ids[i + 1] = saved[size_t(i)]->id;
    *idList = reinterpret_cast<uint8_t*>(ids);
    *idListSize = 4 * n + 4;
    *count = n;
    // One context for every save: its tables keep the size the last save needed.
    static RollbackSerialiser s;
    // The context only views the saved list, which must stay unchanged until Destroy.
    RollbackSerialiser_Init(&s, saved);
    RollbackWrite<int32_t>(buffer, n);
    for (CInstance* instance : saved)
        RollbackSerialiser_WriteInstance(&s, buffer, instance);
    // Taken before Destroy, while the context still holds the list.
    if (objects)
        objects->swap(s.objects);
    RollbackSerialiser_Destroy(&s);
    return true;
}
