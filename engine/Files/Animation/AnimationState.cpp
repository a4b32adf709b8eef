/*
 * Owns a state's memory and the chain of entries on each track. Setting an animation looks up a
 * mix duration, makes room for the track, then puts a new entry at the head, linked through
 * mixingFrom to the one it replaces. A chain is cut to at most three entries at that moment, so
 * later walks stay short. The keyed flags are one block with a fixed stride per track, taken from
 * the bone and slot counts, which must not change while the state lives.
 */
#include "Files/Animation/AnimationState.h"

#include <algorithm>
#include <cstring>

#include "Files/Animation/AnimationStateData.h"
#include "Files/Animation/AnimationState_Internal.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/Skeleton_Memory.h"

namespace {

char g_EmptyAnimationName[] = "<empty>";
// Shared by all states and not freed with the entries that play it. Having no timelines, it adds
// nothing to a blend, so the pose below shows through as its weight grows.
Animation g_EmptyAnimation = {g_EmptyAnimationName, 0.0f, 0, nullptr};

// Room for the track index in the tracks and their keyed flags.
bool ReserveTrack(AnimationState* state, int32_t trackIndex)
{
    if (trackIndex < 0 || trackIndex >= kAnimationTrackLimit)
        return false;
    if (trackIndex >= state->trackCapacity) {
        // Doubles the room, but always covers the index: with room for 4, index 4 gives 8 and
        // index 20 gives 21.
        const int32_t capacity = std::min(std::max({trackIndex + 1, state->trackCapacity * 2, 4}),
                                          kAnimationTrackLimit);
        const int64_t stride = AnimationState_KeyedStride(state);
        auto** tracks = SKELETON_NEW_ARRAY(TrackEntry*, capacity);
        auto* keyed = SKELETON_NEW_ARRAY(uint8_t, capacity * stride);
        // Both arrays must exist before the old ones are freed, so a failure leaves the state as
        // it was.
        if (!tracks || !keyed) {
            MemoryManager_Free(tracks);
            MemoryManager_Free(keyed);
            return false;
        }
        // Only the old room is copied; the tracks and flags beyond it count on the new arrays
        // starting zeroed.
        std::copy_n(state->tracks, state->trackCapacity, tracks);
        std::copy_n(state->keyed, state->trackCapacity * stride, keyed);
        MemoryManager_Free(state->tracks);
        MemoryManager_Free(state->keyed);
        state->tracks = tracks;
        state->keyed = keyed;
        state->trackCapacity = capacity;
    }
    // Index 3 on a fresh state makes the count 4 and leaves tracks 0 to 2 null, so loops over the
    // tracks must skip nulls.
    state->trackCount = std::max(state->trackCount, trackIndex + 1);
    return true;
}

// What a new entry mixes from: nothing without a mix, else the entry it
// replaces and at most the one that entry still mixes from.
TrackEntry* MixFrom(TrackEntry* previous, float mixDuration)
{
    if (!previous)
        return nullptr;
    // Written as a negated comparison so that a NaN duration also means no mix. The replaced entry
    // is freed here, and pointers to it end with it.
    if (!(mixDuration > 0.0f)) {
        AnimationState_FreeEntries(previous);
        return nullptr;
    }
    TrackEntry* older = previous->mixingFrom;
    // Once its own mix is done, the replaced entry hides the older one completely.
    if (older && AnimationState_MixDone(previous) >= 1.0f) {
        AnimationState_FreeEntries(older);
        previous->mixingFrom = nullptr;
    } else if (older) {
        AnimationState_FreeEntries(older->mixingFrom);
        older->mixingFrom = nullptr;
    }
    return previous;
}

TrackEntry* StartEntry(AnimationState* state, int32_t trackIndex, Animation* animation, bool loop, float mixDuration)
{
    if (!ReserveTrack(state, trackIndex))
        return nullptr;
    TrackEntry* entry = SKELETON_NEW(TrackEntry);
    if (!entry)
        return nullptr;
    // Read after the room is made, as that may replace the array, and after both allocations, so
    // that a null result leaves the old chain playing.
    TrackEntry* previous = state->tracks[trackIndex];
    *entry = {animation,          trackIndex, loop, 0.0f, mixDuration, 0.0f, MixFrom(previous, mixDuration),
              ++state->lastSerial};
    state->tracks[trackIndex] = entry;
    return entry;
}

}  // namespace

AnimationState* AnimationState_Create(AnimationStateData* data)
{
    if (!data)
        return nullptr;
    const SkeletonData* skeletonData = data->skeletonData;
    AnimationState* state = SKELETON_NEW(AnimationState);
    if (!state)
        return nullptr;
    state->data = data;
    state->base.bones = SKELETON_NEW_ARRAY(BoneBase, skeletonData->boneCount);
    state->base.slots = SKELETON_NEW_ARRAY(SlotBase, skeletonData->slotCount);
    // A null array is a failure only when there was something to hold.
    if ((skeletonData->boneCount > 0 && !state->base.bones) || (skeletonData->slotCount > 0 && !state->base.slots)) {
        AnimationState_Free(state);
        return nullptr;
    }
    return state;
}

void AnimationState_Free(AnimationState* state)
{
    for (int32_t i = 0; i < state->trackCount; ++i)
        AnimationState_FreeEntries(state->tracks[i]);
    MemoryManager_Free(state->tracks);
    MemoryManager_Free(state->keyed);
    MemoryManager_Free(state->base.bones);
    MemoryManager_Free(state->base.slots);
    MemoryManager_Free(state);
}

void AnimationState_Dispose(AnimationState* state)
{
    if (!state)
        return;
    // The running update still uses the state, so it does the freeing itself when it ends.
    if (state->updating > 0) {
        state->disposeWaiting = true;
        return;
    }
    AnimationState_Free(state);
}

TrackEntry* AnimationState_SetAnimation(AnimationState* state, int32_t trackIndex, Animation* animation, bool loop)
{
    if (!animation)
        return nullptr;
    const TrackEntry* current = AnimationState_GetCurrent(state, trackIndex);
    // An empty track gives no mix, so its first animation shows at full weight at once.
    const float mix = current ? AnimationStateData_GetMix(state->data, current->animation, animation) : 0.0f;
    return StartEntry(state, trackIndex, animation, loop, mix);
}

// The duration comes from the caller, not from the mix table. The entry stays on the track after
// the mix until it is replaced or cleared.
TrackEntry* AnimationState_SetEmptyAnimation(AnimationState* state, int32_t trackIndex, float mixDuration)
{
    return StartEntry(state, trackIndex, &g_EmptyAnimation, false, mixDuration);
}

TrackEntry* AnimationState_GetCurrent(const AnimationState* state, int32_t trackIndex)
{
    if (trackIndex < 0 || trackIndex >= state->trackCount)
        return nullptr;
    return state->tracks[trackIndex];
}

void AnimationState_ClearTrack(AnimationState* state, int32_t trackIndex)
{
    if (!AnimationState_GetCurrent(state, trackIndex))
        return;
    AnimationState_FreeEntries(state->tracks[trackIndex]);
    state->tracks[trackIndex] = nullptr;
    // Forgetting what the track keyed leaves those values as they are.
    memset(AnimationState_TrackKeyed(state, trackIndex), 0, size_t(AnimationState_KeyedStride(state)));
}

Animation* AnimationState_EmptyAnimation()
{
    return &g_EmptyAnimation;
}

void AnimationState_FreeEntries(TrackEntry* entry)
{
    while (entry) {
        TrackEntry* older = entry->mixingFrom;
        MemoryManager_Free(entry);
        entry = older;
    }
}

float AnimationState_MixDone(const TrackEntry* entry)
{
    // The last entry of a chain counts as fully mixed, so it takes all the weight left over; this
    // also avoids dividing by zero.
    if (!entry->mixingFrom || !(entry->mixDuration > 0.0f))
        return 1.0f;
    return std::min(1.0f, entry->mixTime / entry->mixDuration);
}

uint8_t* AnimationState_TrackKeyed(const AnimationState* state, int32_t trackIndex)
{
    // Multiplied in 64 bits, since track 65535 with a stride of 40000 passes the 32-bit range.
    return state->keyed + int64_t(trackIndex) * AnimationState_KeyedStride(state);
}

int32_t AnimationState_KeyedStride(const AnimationState* state)
{
    const SkeletonData* data = state->data->skeletonData;
    // With 3 bones and 2 slots the stride is 6: bytes 0 to 2 for bones, 3 and 4 for slots, 5 for
    // the draw order.
    return data->boneCount + data->slotCount + 1;
}
