#include "Files/Object/Instance.h"

CInstance::CInstance(int32_t slotCount, int32_t instanceId) : VXObjectBase(slotCount, VALUE_UNSET), id(instanceId)
{
    objectKind = OBJECT_KIND_INSTANCE;
    RegisterWithCollector();
}
