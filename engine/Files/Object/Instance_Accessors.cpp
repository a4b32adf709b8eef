// Reads of instance state that the builtin variables, the animation, the
// alarm events and the tile drawing share, and the skeletal state made on
// first use.
#include <cmath>

#include "Files/Animation/SkeletonInstance.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Resources.h"

// Skeletons report no frame count of their own, so no count changes under the index.
float CInstance::GetImageIndex()
{
    return imageIndex;
}

float CInstance::GetImageNumber() const
{
    const int32_t count = InstanceSprite_FrameCount(spriteIndex);
    return count < 0 ? 0.0f : float(count);
}

SkeletonInstance* CInstance::GetSkeleton()
{
    const SkeletonSprite* skeleton = nullptr;
    if (!skeletonInstance && InstanceSprite_GetSkeleton(spriteIndex, &skeleton))
        skeletonInstance = SkeletonInstance_New(skeleton);
    return skeletonInstance;
}

int32_t CInstance::GetAlarm(int32_t index) const
{
    return uint32_t(index) < uint32_t(INSTANCE_ALARMS) ? alarm[index] : -1;
}

// The graphics code's drawing depth stands for other objects once it exists.
int32_t VXObjectBase_GetDepth(const VXObjectBase* object)
{
    const CInstance* instance = Instance_FromObject(object);
    return instance ? int32_t(std::trunc(instance->depth)) : 0;
}
