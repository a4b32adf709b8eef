#include "Files/Object/Instance.h"

#include "Platform/Hash.h"

namespace {

constexpr int32_t kIdMapBuckets = 512;

CHash<CInstance>& IdMap()
{
    static CHash<CInstance> map(kIdMapBuckets);
    return map;
}

}  // namespace

CInstance::CInstance(int32_t slotCount, int32_t instanceId) : VXObjectBase(slotCount, VALUE_UNSET), id(instanceId)
{
    objectKind = OBJECT_KIND_INSTANCE;
    RegisterWithCollector();
    IdMap().Insert(id, this);
}

CInstance::~CInstance()
{
    IdMap().Remove(id, false);
}

CInstance* Instance_FindById(int32_t id)
{
    return IdMap().Find(id);
}
