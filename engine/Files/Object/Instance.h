// An instance of an object: a collected script object with an id.
#pragma once

#include <cstdint>

#include "Files/Code/VXObjectBase.h"

// Instance flags that take an instance out of play.
constexpr uint32_t INSTANCE_FLAG_DELETED = 0x1;
constexpr uint32_t INSTANCE_FLAG_DEACTIVATED = 0x2;
constexpr uint32_t INSTANCE_FLAG_DESTROY_DEFERRED = 0x100000;
constexpr uint32_t INSTANCE_FLAGS_NOT_LIVE =
    INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_DEFERRED;

class CInstance : public VXObjectBase {
public:
    CInstance(int32_t slotCount, int32_t instanceId);
    ~CInstance() override;

    bool IsLive() const { return (instanceFlags & INSTANCE_FLAGS_NOT_LIVE) == 0; }

    int32_t id;
    uint32_t instanceFlags = 0;
};

inline CInstance* Instance_FromObject(VXObjectBase* object)
{
    return object && object->objectKind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(object) : nullptr;
}

inline const CInstance* Instance_FromObject(const VXObjectBase* object)
{
    return object && object->objectKind == OBJECT_KIND_INSTANCE ? static_cast<const CInstance*>(object) : nullptr;
}

// The instance with that id, whatever its flags; null when there is none.
CInstance* Instance_FindById(int32_t id);
