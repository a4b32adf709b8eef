// Animation states: numbered tracks that each play an animation on a
// skeleton, mixing in from the animation they replace, with a listener told
// of the event keys each update crosses. The rules are in
// docs/skeleton-formats.md, "Playing animations". Updates and applies
// allocate nothing: tracks and entries are made when they are set.
#pragma once

#include <cstdint>

#include "Files/Animation/Animation.h"

struct AnimationState;
struct AnimationStateData;
struct Skeleton;
struct SkeletonEvent;

struct TrackEntry {
    Animation* animation;
    int32_t trackIndex;
    bool loop;
    // Seconds played, moved by each update; wrapped or held only when applied.
    float trackTime;
    // Seconds over which the entry mixes in from the one it replaced.
    float mixDuration;
    float mixTime;
    // The entry being mixed out, or null.
    TrackEntry* mixingFrom;
    // Tells a new entry from an old one made at the same address.
    uint64_t serial;
};

// The listener's type for an event key that an update crossed.
constexpr int32_t ANIMATION_EVENT_KEYED = 5;
constexpr int32_t kAnimationTrackLimit = 65536;

// The event is the listener's for the call only.
using AnimationStateListener = void (*)(AnimationState* state, int32_t type, TrackEntry* entry,
                                        const SkeletonEvent* event);

struct AnimationState {
    AnimationStateData* data;
    // Current entries by track index, null for an empty track.
    int32_t trackCount;
    TrackEntry** tracks;
    AnimationStateListener listener;
    void* rendererObject;
    int32_t trackCapacity;
    // Per track, flags of the values it keyed at its last apply: one byte per
    // bone, then per slot, then one for the draw order, a bit per timeline type.
    uint8_t* keyed;
    // The values a track's blend starts from.
    AnimationBase base;
    uint64_t lastSerial;
    // Updates running, and a dispose that waits for them.
    int32_t updating;
    bool disposeWaiting;
};

// Null without data or when memory is short.
AnimationState* AnimationState_Create(AnimationStateData* data);
// During an update (from the listener) the state goes when the update ends.
void AnimationState_Dispose(AnimationState* state);

// The new entry, or null for no animation, a track index outside 0 to
// kAnimationTrackLimit - 1, or memory short.
TrackEntry* AnimationState_SetAnimation(AnimationState* state, int32_t trackIndex, Animation* animation, bool loop);
// Mixes the track's animation out to the pose below it over the duration.
TrackEntry* AnimationState_SetEmptyAnimation(AnimationState* state, int32_t trackIndex, float mixDuration);
// Null for an empty track or an index outside the tracks.
TrackEntry* AnimationState_GetCurrent(const AnimationState* state, int32_t trackIndex);
// Drops the track's entries; the pose stays as it is.
void AnimationState_ClearTrack(AnimationState* state, int32_t trackIndex);
// The animation that keys nothing and lasts 0 s.
Animation* AnimationState_EmptyAnimation();

// Moves the track times by the seconds (backwards when negative) and tells
// the listener of the event keys crossed.
void AnimationState_Update(AnimationState* state, float seconds);
// Poses the skeleton; false, changing nothing, for a skeleton of other data.
bool AnimationState_Apply(AnimationState* state, Skeleton* skeleton);
