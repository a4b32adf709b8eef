/*
 * Keeps the mix durations in a flat array, searched from the start by animation address. A pair
 * has a direction, so A to B and B to A are separate entries. Setting a pair again overwrites its
 * duration in place, which keeps one entry per pair.
 */
#include "Files/Animation/AnimationStateData.h"

#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/Skeleton_Memory.h"

namespace {

// The result points into the array, so it must not be held across an added mix, which may move the
// array.
AnimationMix* FindMix(const AnimationStateData* data, const Animation* from, const Animation* to)
{
    for (int32_t i = 0; i < data->mixCount; ++i) {
        if (data->mixes[i].from == from && data->mixes[i].to == to)
            return &data->mixes[i];
    }
    return nullptr;
}

}  // namespace

AnimationStateData* AnimationStateData_Create(SkeletonData* skeletonData)
{
    if (!skeletonData)
        return nullptr;
    AnimationStateData* data = SKELETON_NEW(AnimationStateData);
    if (data)
        data->skeletonData = skeletonData;
    return data;
}

void AnimationStateData_Dispose(AnimationStateData* data)
{
    if (!data)
        return;
    // The skeleton data and the animations are only pointed to and are left alone.
    MemoryManager_Free(data->mixes);
    MemoryManager_Free(data);
}

float AnimationStateData_GetMix(const AnimationStateData* data, const Animation* from, const Animation* to)
{
    const AnimationMix* mix = FindMix(data, from, to);
    // The test is on the entry, not its value, so a duration set to 0 overrides the default.
    return mix ? mix->duration : data->defaultMix;
}

bool AnimationStateData_SetMix(AnimationStateData* data, Animation* from, Animation* to, float duration)
{
    if (AnimationMix* mix = FindMix(data, from, to)) {
        mix->duration = duration;
        return true;
    }
    // Room comes first, so the count never includes an entry that was not written.
    if (!Skeleton_Reserve(&data->mixes, &data->mixCapacity, data->mixCount + 1))
        return false;
    data->mixes[data->mixCount++] = {from, to, duration};
    return true;
}

bool AnimationStateData_SetMixByName(AnimationStateData* data, const char* from, const char* to, float duration)
{
    Animation* fromAnimation = SkeletonData_FindAnimation(data->skeletonData, from);
    Animation* toAnimation = SkeletonData_FindAnimation(data->skeletonData, to);
    if (!fromAnimation || !toAnimation)
        return false;
    return AnimationStateData_SetMix(data, fromAnimation, toAnimation, duration);
}
