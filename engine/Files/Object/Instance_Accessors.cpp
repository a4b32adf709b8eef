// Reads of instance state that the builtin variables, the animation, the
// alarm events and the tile drawing share, and the skeletal state made on
// first use.
#include <cmath>

#include "Files/Animation/SkeletonInstance.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Resources.h"

namespace {

// The frames of the instance's sprite: a skeleton's from its state's track 0,
// made when missing; false without a sprite.
bool SpriteFrameCount(CInstance* instance, float* frames)
{
    const SkeletonSprite* skeleton = nullptr;
    if (InstanceSprite_GetSkeleton(instance->spriteIndex, &skeleton)) {
        *frames = InstanceSprite_SkeletonFrameCount(instance->spriteIndex, instance->GetSkeleton());
        return true;
    }
    const int32_t count = InstanceSprite_FrameCount(instance->spriteIndex);
    *frames = float(count);
    return count >= 0;
}

}  // namespace

// When a skeleton's frame count changes (another animation, another speed),
// the index and the state's frame keep their place in the animation.
float CInstance::GetImageIndex()
{
    float frames = 0.0f;
    if (!skeletonInstance || !SpriteFrameCount(this, &frames) || !(frames > 0.0f))
        return imageIndex;
    const float last = lastFrameCount;
    if (last > 0.0f && frames != last) {
        imageIndex = frames / last * imageIndex;
        skeletonInstance->frame = std::trunc(frames / last * skeletonInstance->frame);
    }
    lastFrameCount = frames;
    return imageIndex;
}

float CInstance::GetImageNumber()
{
    float frames = 0.0f;
    return SpriteFrameCount(this, &frames) ? frames : 0.0f;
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

// 0 for an object that is not an instance: callers that draw take the drawing depth for it themselves.
int32_t VXObjectBase_GetDepth(const VXObjectBase* object)
{
    const CInstance* instance = Instance_FromObject(object);
    return instance ? int32_t(std::trunc(instance->depth)) : 0;
}
