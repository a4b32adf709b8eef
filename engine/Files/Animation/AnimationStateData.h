// Animation state data: the mix durations of an animation state, per pair of
// animations of one skeleton data, with a default for pairs without one.
#pragma once

#include <cstdint>

struct Animation;
struct SkeletonData;

// The seconds over which `to` mixes in when it replaces `from` on a track.
struct AnimationMix {
    Animation* from;
    Animation* to;
    float duration;
};

struct AnimationStateData {
    SkeletonData* skeletonData;
    // The mix of a pair without a duration of its own; 0 when made.
    float defaultMix;
    // The durations set, one entry per pair, in the order first set.
    int32_t mixCount;
    int32_t mixCapacity;
    AnimationMix* mixes;
};

// Null without skeleton data or when memory is short.
AnimationStateData* AnimationStateData_Create(SkeletonData* skeletonData);
void AnimationStateData_Dispose(AnimationStateData* data);

float AnimationStateData_GetMix(const AnimationStateData* data, const Animation* from, const Animation* to);
// False when memory is short.
bool AnimationStateData_SetMix(AnimationStateData* data, Animation* from, Animation* to, float duration);
// False, with nothing set, when a name names no animation of the skeleton data.
bool AnimationStateData_SetMixByName(AnimationStateData* data, const char* from, const char* to, float duration);
