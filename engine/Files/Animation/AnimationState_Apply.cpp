/*
 * Poses a skeleton from a state's tracks in two passes. The first returns values keyed at the last
 * apply, or about to be keyed, to their setup values. The second climbs from track 0, keeping the
 * pose so far as a base and adding each entry's weighted difference from it. The flags written in
 * the first pass tell the second what to keep, and stay in the state so that the next apply can
 * undo this one.
 */
#include <cstring>

#include "Files/Animation/AnimationStateData.h"
#include "Files/Animation/AnimationState_Internal.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/Slot.h"

namespace {

// A type's value must stay below 8, or its bit is lost in the byte.
constexpr uint8_t KeyedFlag(AnimationTimelineType type)
{
    return uint8_t(1u << type);
}

// The byte of a timeline's value among one track's keyed flags; -1 for events.
int32_t KeyedByte(const AnimationTimeline& timeline, const Skeleton* skeleton)
{
    switch (timeline.type) {
    case TIMELINE_ROTATE:
    case TIMELINE_TRANSLATE:
    case TIMELINE_SCALE:
        return timeline.target;
    case TIMELINE_ATTACHMENT:
    case TIMELINE_COLOUR:
    case TIMELINE_DARK_COLOUR:
        // Slots follow the bones: with 3 bones, slot 1 has byte 4.
        return skeleton->boneCount + timeline.target;
    case TIMELINE_DRAW_ORDER:
        return skeleton->boneCount + skeleton->slotCount;
    case TIMELINE_EVENT:
        break;
    }
    return -1;
}

// Covers the whole chain, because entries being mixed out still add to the pose. Flags are only
// added, so the caller clears them first.
void MarkKeyed(const TrackEntry* entry, const Skeleton* skeleton, uint8_t* keyed)
{
    for (const TrackEntry* playing = entry; playing; playing = playing->mixingFrom) {
        const Animation* animation = playing->animation;
        for (int32_t i = 0; i < animation->timelineCount; ++i) {
            const AnimationTimeline& timeline = animation->timelines[i];
            const int32_t at = KeyedByte(timeline, skeleton);
            if (at >= 0)
                keyed[at] |= KeyedFlag(timeline.type);
        }
    }
}

// Values without a flag are left alone: a bone with only its rotation keyed keeps its position and
// scale.
void ResetBone(Bone& bone, uint8_t flags)
{
    const BoneData& setup = *bone.data;
    if (flags & KeyedFlag(TIMELINE_ROTATE))
        bone.rotation = setup.rotation;
    if (flags & KeyedFlag(TIMELINE_TRANSLATE)) {
        bone.x = setup.x;
        bone.y = setup.y;
    }
    if (flags & KeyedFlag(TIMELINE_SCALE)) {
        bone.scaleX = setup.scaleX;
        bone.scaleY = setup.scaleY;
    }
}

void ResetSlot(Skeleton* skeleton, int32_t index, uint8_t flags)
{
    Slot& slot = skeleton->slots[index];
    const SlotData& setup = *slot.data;
    // A slot without a setup attachment name goes back to showing nothing.
    if (flags & KeyedFlag(TIMELINE_ATTACHMENT))
        Slot_SetAttachment(
            &slot, setup.attachmentName ? Skeleton_GetAttachment(skeleton, index, setup.attachmentName) : nullptr);
    if (flags & KeyedFlag(TIMELINE_COLOUR))
        slot.colour = setup.colour;
    if (flags & KeyedFlag(TIMELINE_DARK_COLOUR))
        slot.darkColour = setup.darkColour;
}

// Sets every value with a flag back to its setup value.
void ResetKeyed(Skeleton* skeleton, const uint8_t* keyed)
{
    for (int32_t i = 0; i < skeleton->boneCount; ++i) {
        if (keyed[i])
            ResetBone(skeleton->bones[i], keyed[i]);
    }
    const uint8_t* slots = keyed + skeleton->boneCount;
    for (int32_t i = 0; i < skeleton->slotCount; ++i) {
        if (slots[i])
            ResetSlot(skeleton, i, slots[i]);
    }
    // The byte after the last slot is the draw order's; the setup order is that of the slot array
    // itself.
    if (slots[skeleton->slotCount]) {
        for (int32_t i = 0; i < skeleton->slotCount; ++i)
            skeleton->drawOrder[i] = &skeleton->slots[i];
    }
}

// The values a track's entries blend from: what the tracks below left.
void KeepBase(const Skeleton* skeleton, const uint8_t* keyed, AnimationBase& base)
{
    // One base serves all tracks, so it is refilled before each blend. Elements without a flag may
    // hold an earlier track's values, but this track's entries do not key them. Attachments and
    // draw order are switched, not blended, and need no base.
    for (int32_t i = 0; i < skeleton->boneCount; ++i) {
        const Bone& bone = skeleton->bones[i];
        if (keyed[i])
            base.bones[i] = {bone.rotation, bone.x, bone.y, bone.scaleX, bone.scaleY};
    }
    const uint8_t* slots = keyed + skeleton->boneCount;
    for (int32_t i = 0; i < skeleton->slotCount; ++i) {
        if (slots[i])
            base.slots[i] = {skeleton->slots[i].colour, skeleton->slots[i].darkColour};
    }
}

// The entry whose attachment and draw-order keys the track shows: the newest
// whose mix is at least half done.
const TrackEntry* ShownEntry(const TrackEntry* entry)
{
    // At 0.4 of the newest mix the older entry is still shown, at 0.5 the newest. The last entry
    // of the chain ends the walk.
    while (entry->mixingFrom && AnimationState_MixDone(entry) < 0.5f)
        entry = entry->mixingFrom;
    return entry;
}

void BlendTrack(AnimationState* state, Skeleton* skeleton, const TrackEntry* entry)
{
    const TrackEntry* shown = ShownEntry(entry);
    float rest = 1.0f;
    for (const TrackEntry* playing = entry; playing; playing = playing->mixingFrom) {
        // Each entry takes its share of what newer ones left. With mixes 0.25 and 0.5 done over an
        // oldest entry, the weights are 0.25, 0.375 and 0.375, which add up to 1.
        const float weight = rest * AnimationState_MixDone(playing);
        rest -= weight;
        // All entries measure from the same base: from an x of 10, poses of 30 and 50 at weights
        // 0.25 and 0.75 add 5 and 30, giving 45.
        Animation_Blend(playing->animation, skeleton, playing->trackTime, playing->loop, weight, playing == shown,
                        &state->base);
    }
}

void DropFinishedMixes(TrackEntry* entry)
{
    for (TrackEntry* playing = entry; playing->mixingFrom; playing = playing->mixingFrom) {
        // A finished mix leaves no weight for the entries behind it, so dropping them does not
        // change the pose. Their flags remain for the next apply to reset.
        if (AnimationState_MixDone(playing) >= 1.0f) {
            AnimationState_FreeEntries(playing->mixingFrom);
            playing->mixingFrom = nullptr;
            return;
        }
    }
}

}  // namespace

bool AnimationState_Apply(AnimationState* state, Skeleton* skeleton)
{
    // The flags and base are sized for one skeleton data, so another's bones and slots would not
    // match them.
    if (!skeleton || skeleton->data != state->data->skeletonData)
        return false;
    const size_t stride = size_t(AnimationState_KeyedStride(state));
    // Every track is reset before any blends, so that no reset undoes a track below.
    for (int32_t i = 0; i < state->trackCount; ++i) {
        uint8_t* keyed = AnimationState_TrackKeyed(state, i);
        // Undoes the last apply, including values that nothing on the track keys any more.
        ResetKeyed(skeleton, keyed);
        memset(keyed, 0, stride);
        if (state->tracks[i]) {
            MarkKeyed(state->tracks[i], skeleton, keyed);
            // Also resets values keyed for the first time, so that the blend starts from the setup
            // pose and not from what was there before.
            ResetKeyed(skeleton, keyed);
        }
    }
    for (int32_t i = 0; i < state->trackCount; ++i) {
        TrackEntry* entry = state->tracks[i];
        if (!entry)
            continue;
        KeepBase(skeleton, AnimationState_TrackKeyed(state, i), state->base);
        BlendTrack(state, skeleton, entry);
        DropFinishedMixes(entry);
    }
    return true;
}
