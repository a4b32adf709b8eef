// Instance records: into the live instances of a load, into instances made
// for them, and into detached instances that belong to no room.
#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_DepthIndex.h"
#include "multiplayer/RollbackDeserialiser.h"
#include "multiplayer/RollbackInstanceRecord.h"
#include "multiplayer/RollbackRead.h"
#include "multiplayer/Rollback_Report.h"

namespace {

// The least a record takes: its fixed part, tail and variable count.
constexpr int64_t kRecordBytes = int64_t(sizeof(RollbackInstanceFields)) + ROLLBACK_RECORD_TAIL_SIZE + 4;

struct RecordTail {
    int32_t layerId;
    int16_t mouseOver;
    float lastFrameCount;
};

// The saved flags; the instance keeps where the engine holds it, and the
// count of destroys waiting follows its destroy mark.
void ApplyFlags(CInstance* instance, uint32_t saved)
{
    const uint32_t before = instance->instanceFlags;
    instance->instanceFlags = (saved & ~ROLLBACK_PLACEMENT_FLAGS) | (before & ROLLBACK_PLACEMENT_FLAGS);
    const bool wasDeferred = before & INSTANCE_FLAG_DESTROY_DEFERRED;
    const bool isDeferred = instance->instanceFlags & INSTANCE_FLAG_DESTROY_DEFERRED;
    if (wasDeferred && !isDeferred && g_DeferredDestroyCount > 0)
        --g_DeferredDestroyCount;
    else if (!wasDeferred && isDeferred)
        ++g_DeferredDestroyCount;
}

void ApplyFields(CInstance* instance, const RollbackInstanceFields& f, bool boxMayBeStale)
{
    instance->spriteIndex = f.spriteIndex;
    RollbackRecord_PutRuns(instance, f);
    instance->imageBlend = f.blend;
    instance->maskIndex = f.maskIndex;
    instance->FileSprites();
    instance->depth = f.depth;
    instance->sortedDepth = f.sortedDepth;
    DepthIndex_Refresh(instance);
    instance->bboxLeft = f.bbox[0];
    instance->bboxRight = f.bbox[1];
    instance->bboxTop = f.bbox[2];
    instance->bboxBottom = f.bbox[3];
    if (boxMayBeStale)
        instance->instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    if (f.persistent > 0)
        instance->instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    else
        instance->instanceFlags &= ~INSTANCE_FLAG_PERSISTENT;
    memcpy(instance->alarm, f.alarm, sizeof(f.alarm));
}

// The positions go through their setters, which keep them in 0..1.
void ApplyPath(CInstance* instance, const InstancePathState& path)
{
    *instance->PathState() = path;
    instance->SetPathPosition(path.pathPosition);
    instance->SetPathPositionPrevious(path.pathPositionPrevious);
}

}  // namespace

bool RollbackDeserialiser_ReadInstance(RollbackDeserialiser* d, IBuffer* buffer, CInstance* instance, bool isNew)
{
    RollbackInstanceFields fields;
    InstancePathState path;
    RecordTail tail;
    RollbackRead_Bytes(d, buffer, &fields, int64_t(sizeof(fields)));
    if (!d->failed && fields.hasPath > 0)
        RollbackRead_Bytes(d, buffer, &path, int64_t(sizeof(path)));
    tail.layerId = RollbackRead<int32_t>(d, buffer);
    tail.mouseOver = RollbackRead<int16_t>(d, buffer);
    tail.lastFrameCount = RollbackRead<float>(d, buffer);
    if (d->failed)
        return false;
    ApplyFlags(instance, fields.flags);
    if (isNew)
        instance->SetObjectIndex(fields.objectIndex, !(fields.flags & INSTANCE_FLAG_DEACTIVATED));
    ApplyFields(instance, fields, d->boxesMayBeStale);
    if (fields.hasPath > 0)
        ApplyPath(instance, path);
    instance->layerId = tail.layerId;
    instance->mouseOver = uint16_t(tail.mouseOver);
    instance->lastFrameCount = tail.lastFrameCount;
    const int32_t count = RollbackRead_Count(d, buffer, 8);
    return RollbackDeserialiser_ReadVariables(d, buffer, instance, instance, count);
}

void RollbackDeserialiser_ResolveInstanceRefs(RollbackDeserialiser* d)
{
    for (const RollbackPendingRef& ref : d->pending) {
        // A cell written again later in the load holds something else now.
        if (RValue_Kind(ref.cell) != VALUE_OBJECT || ref.cell->obj)
            continue;
        CInstance* found = Instance_FindById(ref.id);
        if (!found) {
            Rollback_Report("Couldn't find instance %d of object %d (%s) referenced in rollback data.", ref.id,
                            ref.objectIndex, Object_GetName(ref.objectIndex));
            // No struct value without its object.
            RValue_SetUndefined(ref.cell);
            continue;
        }
        ref.cell->obj = found;
        if (ref.container)
            GC_WriteBarrier(ref.container, found);
    }
    d->pending.clear();
}

bool Rollback_ReadInstanceList(IBuffer* buffer, std::vector<CInstance*>* instances)
{
    RollbackDeserialiser d;
    RollbackDeserialiser_Init(&d, {});
    const int32_t count = RollbackRead_Count(&d, buffer, kRecordBytes);
    for (int32_t i = 0; i < count; ++i) {
        auto* instance = new CInstance(0.0f, 0.0f, 0, g_InternalObjectIndex, false);
        instances->push_back(instance);
        if (!RollbackDeserialiser_ReadInstance(&d, buffer, instance, true))
            break;
    }
    const bool whole = !d.failed;
    RollbackDeserialiser_Destroy(&d);
    return whole;
}

// The values read for an instance may hold it (a struct of its own that
// names it): it goes to the collector with them, which frees them together.
void Rollback_FreeInstanceList(std::vector<CInstance*>* instances)
{
    for (CInstance* instance : *instances)
        CInstance_Unlink(instance);
    instances->clear();
}
