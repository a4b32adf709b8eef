// The instances that a sequence instance's instance tracks drive: one entry
// per key and nesting path, made on first use or by an object override, and
// the control the sequence instance holds over them.
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/TrackPath_Walk.h"

namespace {

constexpr uint32_t kControlFlags = INSTANCE_FLAG_IN_SEQUENCE | INSTANCE_FLAG_SEQUENCE_CONTROLLED;
// Set-up filters: the first-use pass matches no key, -3 every key.
constexpr int32_t kFilterEveryKey = -3;
// Replacements above it are instance ids, others object indexes.
constexpr int32_t kLastObjectIndex = 9999;

struct InstanceSetup {
    CSequenceInstance* owner;
    int32_t objectFilter;
    int32_t replacement;
    int32_t layerId;
};

void ReleaseControl(CInstance* driven)
{
    driven->instanceFlags &= ~kControlFlags;
    driven->sequenceInstance = nullptr;
}

// Still in the manager: an instance's event may destroy the element that
// holds the owner, and the owner with it.
bool OwnerAlive(const InstanceSetup& setup)
{
    return SequenceManager_GetInstance(setup.owner->index) == setup.owner;
}

// At (0, 0), at depth 0 or on the layer, already under the owner's control;
// -1 when it could not be made. One made by the owner's last set-up runs on
// its own.
int32_t CreateDriven(const InstanceSetup& setup, int32_t objectIndex)
{
    CInstance* made = setup.layerId == -1
        ? Command_CreateInstanceDepth(objectIndex, 0.0f, 0.0f, 0, setup.owner, nullptr)
        : Command_CreateInstanceLayer(objectIndex, 0.0f, 0.0f, setup.layerId, setup.owner, nullptr);
    if (made && !OwnerAlive(setup)) {
        ReleaseControl(made);
        return -1;
    }
    return made ? made->id : -1;
}

// The entry's instance goes and the key takes the replacement: an instance
// id to use as it is, or an object whose instance the next set-up makes.
void Override(const InstanceSetup& setup, CInstanceTrackKey* key, TrackPath path)
{
    SequenceInstanceMap& map = setup.owner->instanceTracks;
    if (const auto* entry = map.Find(path)) {
        const SequenceInstanceEntry old = entry->value;
        TrackPathMap_Remove(map, path);
        if (old.owned && old.instanceId >= 0) {
            if (CInstance* made = Instance_FindById(old.instanceId))
                Command_DestroyInstance(made);
        }
    }
    const bool isInstance = setup.replacement > kLastObjectIndex;
    const SequenceInstanceEntry entry = isInstance ? SequenceInstanceEntry{key, -1, setup.replacement, false}
                                                   : SequenceInstanceEntry{key, setup.replacement, -1, true};
    TrackPathMap_Put(map, path, entry);
}

// Creation runs the instance's events, which may change the map: the
// entry is looked up again afterwards.
void SetUpInstanceKey(CTrackKeyBase* base, void* context)
{
    const auto& setup = *static_cast<const InstanceSetup*>(context);
    if (!OwnerAlive(setup))
        return;
    auto* key = static_cast<CInstanceTrackKey*>(base);
    SequenceInstanceMap& map = setup.owner->instanceTracks;
    if (setup.objectFilter == kFilterEveryKey || setup.objectFilter == key->objectIndex) {
        Override(setup, key, TrackPath_OfStack());
        return;
    }
    if (const auto* entry = map.Find(TrackPath_OfStack())) {
        if (entry->value.objectOverride == -1 || entry->value.instanceId != -1)
            return;
        const int32_t made = CreateDriven(setup, entry->value.objectOverride);
        if (auto* again = map.Find(TrackPath_OfStack()))
            again->value.instanceId = made;
        return;
    }
    const int32_t made = CreateDriven(setup, key->objectIndex);
    if (made >= 0)
        TrackPathMap_Put(map, TrackPath_OfStack(), SequenceInstanceEntry{key, -1, made, true});
}

// The ids of the entries' instances, read before any of them runs an event.
std::vector<int32_t> DrivenIds(const CSequenceInstance* instance)
{
    std::vector<int32_t> ids;
    for (const auto& entry : instance->instanceTracks) {
        if (entry.value.instanceId >= 0)
            ids.push_back(entry.value.instanceId);
    }
    return ids;
}

}  // namespace

void SequenceInstance_SetupInstanceTracks(CSequenceInstance* instance, CSequence* sequence, int32_t objectFilter,
                                          int32_t replacement, int32_t layerId)
{
    if (!instance || !sequence)
        return;
    InstanceSetup setup{instance, objectFilter, replacement, layerId};
    TrackPath_WalkKeys(sequence->firstTrack, SEQUENCE_TRACK_INSTANCE, SetUpInstanceKey, &setup);
}

void SequenceInstance_SetInstancesControlled(CSequenceInstance* instance, bool controlled)
{
    if (!instance)
        return;
    for (const int32_t id : DrivenIds(instance)) {
        CInstance* driven = Instance_FindById(id);
        if (!driven)
            continue;
        if (!controlled) {
            ReleaseControl(driven);
            continue;
        }
        driven->instanceFlags |= kControlFlags;
        driven->sequenceInstance = instance;
        GC_WriteBarrier(driven, instance);
    }
}

void SequenceInstance_ReleaseInstances(CSequenceInstance* instance)
{
    if (!instance || instance->instanceTracks.count == 0)
        return;
    std::vector<std::pair<int32_t, bool>> released;
    for (auto& entry : instance->instanceTracks) {
        if (entry.value.instanceId < 0)
            continue;
        released.emplace_back(entry.value.instanceId, entry.value.owned);
        entry.value.instanceId = -1;
    }
    for (const auto& [id, owned] : released) {
        CInstance* driven = Instance_FindById(id);
        if (!driven)
            continue;
        ReleaseControl(driven);
        if (owned)
            Command_DestroyInstance(driven);
    }
}
