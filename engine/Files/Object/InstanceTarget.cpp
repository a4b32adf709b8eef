#include "Files/Object/InstanceTarget.h"

#include "Files/Code/Array.h"

VXObjectBase* Instance_FirstOfTarget(VXObjectBase* self, VXObjectBase* other, int32_t target)
{
    switch (target) {
    case TARGET_SELF:
        return self;
    case TARGET_OTHER:
        return other;
    case TARGET_GLOBAL:
        return g_pGlobalObject;
    default:
        return nullptr;
    }
}
