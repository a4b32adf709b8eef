#include "multiplayer/Rollback_Restore.h"

#include <cstring>
#include <span>
#include <unordered_set>
#include <vector>

#include "Files/Layer/Layer.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Object/Instance_Destroy.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Table.h"
#include "Lumbrix/FrameState.h"
#include "multiplayer/RollbackDeserialiser.h"
#include "multiplayer/RollbackRead.h"
#include "multiplayer/Rollback_Report.h"

namespace {

bool IsManaged(const CInstance* instance)
{
    return instance->instanceFlags & INSTANCE_FLAG_MANAGED;
}

// The ids of a saved id list; false when the list does not hold its count.
bool SavedIds(const uint8_t* idList, int32_t idListSize, std::vector<int32_t>* ids)
{
    int32_t count = 0;
    if (!idList || idListSize < 4)
        return false;
    memcpy(&count, idList, 4);
    if (count < 0 || count > (idListSize - 4) / 4)
        return false;
    ids->resize(size_t(count));
    if (count > 0)
        memcpy(ids->data(), idList + 4, sizeof(int32_t) * size_t(count));
    return true;
}

// Saved id -> the live instance that takes its record; null until found.
using LiveMap = CHashMap<int32_t, CInstance*>;

// A saved instance deactivated since the save is active again, as it was.
// One destroyed since but not yet purged takes its record too: its saved
// flags lift the deleted mark, where a second instance made for its id
// would share the id with it until the purge.
void TakeLive(LiveMap::Entry* entry, CInstance* instance)
{
    if (entry->value)
        return;
    if (instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED)
        instance->Activate();
    entry->value = instance;
}

// Gone without its Destroy event: only its Clean Up event runs. A destroy
// it was waiting for is dropped with it.
void DestroyUnsaved(CInstance* instance)
{
    if (instance->instanceFlags & INSTANCE_FLAG_DESTROY_DEFERRED) {
        instance->instanceFlags &= ~(INSTANCE_FLAG_DESTROY_DEFERRED | INSTANCE_FLAG_DEFERRED_RUNS_DESTROY);
        if (g_DeferredDestroyCount > 0)
            --g_DeferredDestroyCount;
    }
    Instance_Destroy(instance, instance, TARGET_SELF, false, true);
}

// A managed instance the restored frame did not have: not saved, not
// deleted, and not waiting for a destroy due by the restored frame.
bool IsUnsaved(const CInstance* instance, const LiveMap* live, int64_t frame)
{
    if (!IsManaged(instance) || (instance->instanceFlags & INSTANCE_FLAG_DELETED) || live->Find(instance->id))
        return false;
    const bool dueBefore = (instance->instanceFlags & INSTANCE_FLAG_DESTROY_DEFERRED) &&
        instance->deferredDestroyFrame <= frame;
    return !dueBefore;
}

// Those not met by an earlier pass: one whose destroy is refused (being
// deactivated, say) is not tried again.
std::vector<CInstance*> UnsavedInstances(const CRoom* room, const LiveMap* live, int64_t frame,
                                         std::unordered_set<const CInstance*>* met)
{
    std::vector<CInstance*> unsaved;
    for (CInstance* instance = room->activeHead; instance; instance = instance->nextInstance) {
        if (IsUnsaved(instance, live, frame) && met->insert(instance).second)
            unsaved.push_back(instance);
    }
    return unsaved;
}

// The managed instances of the room: the saved ones are entered in the map,
// the others go unless their destroy was due by the restored frame. Their
// Clean Up events may make managed instances, which the restored frame did
// not have either: they go too, in further passes. Past as many passes as
// events nest, what such a chain still makes goes without its Clean Up.
void SortRoomInstances(CRoom* room, LiveMap* live)
{
    for (CInstance* instance = room->activeHead; instance; instance = instance->nextInstance) {
        if (LiveMap::Entry* entry = IsManaged(instance) ? live->Find(instance->id) : nullptr)
            TakeLive(entry, instance);
    }
    for (CInstance* instance = room->inactiveHead; instance; instance = instance->nextInstance) {
        if (LiveMap::Entry* entry = IsManaged(instance) ? live->Find(instance->id) : nullptr)
            TakeLive(entry, instance);
    }
    const int64_t frame = Run_GetFrameNumber();
    std::unordered_set<const CInstance*> met;
    for (int32_t pass = 0;; ++pass) {
        const std::vector<CInstance*> unsaved = UnsavedInstances(room, live, frame, &met);
        if (unsaved.empty())
            return;
        for (CInstance* instance : unsaved) {
            if (pass > EVENT_MAX_NESTING)
                instance->instanceFlags |= INSTANCE_FLAG_CLEANED_UP;
            DestroyUnsaved(instance);
        }
    }
}

// An instance keeps the layer that holds it; one on no layer goes onto the
// saved layer when the room has it.
void PlaceOnLayer(CRoom* room, CInstance* instance)
{
    if (instance->layerId == -1)
        return;
    CLayer* layer = Layer_FindByID(room, instance->layerId);
    const int32_t holder = Layer_GetInstanceLayerId(room, instance->id);
    if (layer && layer->id == holder)
        return;
    instance->layerId = holder;
    if (layer)
        Layer_AddInstance(room, layer, instance);
}

// The working state of a load, kept from load to load so that its tables
// keep the size the last load needed.
struct RestoreState {
    std::vector<int32_t> ids;
    LiveMap live{64};
    RollbackDeserialiser d;
};

}  // namespace

bool Rollback_RestoreInstances(IBuffer* buffer, const uint8_t* idList, int32_t idListSize,
                               std::span<const RollbackSavedObject> objects, bool spritesChanged)
{
    static RestoreState state;
    std::vector<int32_t>& ids = state.ids;
    CRoom* room = Room_Current;
    if (!SavedIds(idList, idListSize, &ids) || !room)
        return false;
    LiveMap& live = state.live;
    live.Clear();
    for (int32_t id : ids)
        live.Insert(id, nullptr);
    SortRoomInstances(room, &live);
    RollbackDeserialiser& d = state.d;
    RollbackDeserialiser_Init(&d, ids);
    d.savedObjects = objects;
    d.boxesMayBeStale = spritesChanged;
    RollbackRead<int32_t>(&d, buffer);
    for (int32_t id : ids) {
        CInstance* instance = live.Find(id)->value;
        if (instance) {
            if (!RollbackDeserialiser_ReadInstance(&d, buffer, instance, false))
                break;
            PlaceOnLayer(room, instance);
            continue;
        }
        Rollback_Report("Trying to resurrect an instance which has been deleted!");
        if (!Rollback_RecreateInstance(id, buffer, &d))
            break;
    }
    RollbackDeserialiser_ResolveInstanceRefs(&d);
    const bool whole = !d.failed;
    RollbackDeserialiser_Destroy(&d);
    return whole;
}

CInstance* Rollback_RecreateInstance(int32_t id, IBuffer* buffer, RollbackDeserialiser* d)
{
    auto* instance = new CInstance(0.0f, 0.0f, id, g_InternalObjectIndex, false);
    if (!RollbackDeserialiser_ReadInstance(d, buffer, instance, true) || !Room_Current) {
        // Never in the room: the collector frees it.
        CInstance_Unlink(instance);
        return nullptr;
    }
    Room_Current->AddInstance(instance);
    return instance;
}
