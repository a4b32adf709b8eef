// An instance of an object: a collected script object with an id.
#pragma once

#include <cstdint>

#include "Files/Code/VXObjectBase.h"

class CInstance : public VXObjectBase {
public:
    CInstance(int32_t slotCount, int32_t instanceId);

    int32_t id;
};

inline CInstance* Instance_FromObject(VXObjectBase* object)
{
    return object && object->objectKind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(object) : nullptr;
}
