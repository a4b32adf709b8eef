#include "Files/Object/Instance.h"

#include "Files/Animation/SkeletonInstance.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Instance_SpriteLists.h"
#include "Files/Object/Object.h"
#include "Platform/MemoryManager.h"

int64_t Event_PassCounter = 0;

namespace {

constexpr int32_t kIdMapBuckets = 512;

}  // namespace

CHash<CInstance>& Instance_IdMap()
{
    static CHash<CInstance> map(kIdMapBuckets);
    return map;
}

CInstance::CInstance(float px, float py, int32_t instanceId, int32_t objectIndexToBind, bool joinObjectLists)
    : VXObjectBase(0, VALUE_UNSET),
      creationStamp(Event_PassCounter),
      id(instanceId),
      x(px),
      y(py),
      xstart(px),
      ystart(py),
      xprevious(px),
      yprevious(py)
{
    objectKind = OBJECT_KIND_INSTANCE;
    RegisterWithCollector();
    className = "[[Instance]]";
    for (int32_t& steps : alarm)
        steps = -1;
    InstanceLink_Init(&checkLink, this);
    InstanceLink_Init(&dirtyLink, this);
    InstanceLink_Init(&withLink, this);
    InstanceLink_Init(&spriteLink, this);
    InstanceLink_Init(&maskLink, this);
    SetObjectIndex(objectIndexToBind, joinObjectLists);
}

CInstance::~CInstance()
{
    ReleaseEngineRecords();
    sequenceInstance = nullptr;
}

void CInstance::ReleaseEngineRecords()
{
    if (m_engineRecordsReleased)
        return;
    m_engineRecordsReleased = true;
    Run_RemoveInstanceFromLists(this);
    Instance_MapRemove(this);
    MemoryManager_Free(pathState);
    pathState = nullptr;
    CollisionTree_RemoveInstance(this);
    InstanceSprites_Unfile(this);
    Object_RemoveInstanceEverywhere(this);
    object = nullptr;
    previousObject = nullptr;
    SkeletonInstance_Delete(skeletonInstance);
    skeletonInstance = nullptr;
}

bool CInstance::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    if (sequenceInstance)
        GC_MarkGray(sequenceInstance, false);
    return true;
}

void CInstance::Free(bool)
{
    ClearWeakRefs();
    FreeMembers(false, nullptr);
    delete this;
}

// The main thread released the engine records already (ClearWeakRefs runs
// there before the collector thread gets the instance).
void CInstance::FreeOnCollectorThread(bool, GCDeferredQueue* queue)
{
    FreeMembers(false, queue);
    delete this;
}

void CInstance::ClearWeakRefs()
{
    ReleaseEngineRecords();
    VXObjectBase::ClearWeakRefs();
}

CInstance* Instance_FindById(int32_t id)
{
    if (id < 0)
        return nullptr;
    return Instance_IdMap().Find(id);
}

void Instance_MapInsert(CInstance* instance)
{
    CHash<CInstance>& map = Instance_IdMap();
    CHash<CInstance>::Node* node = map.InsertNode(instance->id, instance);
    if (node && instance->idMapEntries++ == 0)
        instance->idMapFirst = node;
    // Chains stay short at any count: every lookup walks one.
    if (map.count > 2 * (map.mask + 1))
        map.Grow();
}

// Another instance may carry the same id for a moment (a persistent
// instance carried into a room that holds its earlier copy): only this
// instance's entry goes, the first of its bucket that holds the instance,
// which is its first entry while that stands.
void Instance_MapRemove(CInstance* instance)
{
    if (instance->idMapEntries == 0)
        return;
    CHash<CInstance>& map = Instance_IdMap();
    const bool removed = instance->idMapFirst ? (map.RemoveNode(instance->idMapFirst), true)
                                              : map.RemoveValue(instance->id, instance);
    instance->idMapFirst = nullptr;
    if (removed)
        --instance->idMapEntries;
}

void CInstance_Unlink(CInstance* instance)
{
    Run_RemoveInstanceFromLists(instance);
    CollisionTree_RemoveInstance(instance);
    Object_RemoveInstance(instance->object, instance);
    instance->object = nullptr;
}

void Instance_FreeAll()
{
    Instance_ForEachInMap([](CInstance* instance) {
        GC_RemoveRoot(instance);
        delete instance;
    });
    Instance_IdMap().Clear(false);
}
