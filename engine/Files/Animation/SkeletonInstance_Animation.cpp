// Animations on an instance's tracks: starting them with or without a mix,
// clearing tracks, mix durations by name and what each track plays.
#include "Files/Animation/AnimationState.h"
#include "Files/Animation/AnimationStateData.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Object/Instance.h"

namespace {

// A step small enough not to show, that still poses a held instance once.
constexpr float kHeldInstanceNudge = 0.001f;

Animation* AnimationToStart(const SkeletonData* data, const char* name, int32_t track)
{
    if (name)
        return SkeletonData_FindAnimation(data, name);
    return track == 0 && data->animationCount > 0 ? data->animations[0] : nullptr;
}

// Without a mix from the playing animation the track empties first, so the
// new animation starts from its first frame instead of blending in.
void EmptyUnmixedTrack(SkeletonInstance* record, const Animation* next, int32_t track, const CInstance* instance)
{
    const TrackEntry* current = AnimationState_GetCurrent(record->state, track);
    if (!current || AnimationStateData_GetMix(record->stateData, current->animation, next) != 0.0f)
        return;
    AnimationState_SetEmptyAnimation(record->state, track, 0.0f);
    if (instance && instance->imageSpeed == 0.0f)
        AnimationState_Update(record->state, kHeldInstanceNudge);
}

// True when the new entry mixes in.
bool StartAnimation(SkeletonInstance* record, const char* name, int32_t track, bool loop, CInstance* instance)
{
    if (!record->data || !record->state)
        return false;
    Animation* animation = AnimationToStart(record->data, name, track);
    if (!animation)
        return false;
    EmptyUnmixedTrack(record, animation, track, instance);
    const TrackEntry* entry = AnimationState_SetAnimation(record->state, track, animation, loop);
    if (!entry)
        return false;
    if (track != 0)
        return false;
    record->currentAnimation = animation;
    if (entry->mixDuration != 0.0f)
        return true;
    record->frame = 0.0f;
    record->dirty = true;
    return false;
}

}  // namespace

TrackEntry* SkeletonInstance_GetTrack(const SkeletonInstance* record, int32_t track)
{
    if (!record->state)
        return nullptr;
    TrackEntry* entry = AnimationState_GetCurrent(record->state, track);
    return entry && entry->animation ? entry : nullptr;
}

bool SkeletonInstance_SetAnimation(SkeletonInstance* record, const char* name, bool loop, CInstance* instance)
{
    return StartAnimation(record, name, 0, loop, instance);
}

bool SkeletonInstance_SetTrackAnimation(SkeletonInstance* record, const char* name, int32_t track, bool loop,
                                        CInstance* instance)
{
    return StartAnimation(record, name, track, loop, instance);
}

void SkeletonInstance_ClearTrack(SkeletonInstance* record, int32_t track)
{
    if (SkeletonInstance_GetTrack(record, track))
        AnimationState_ClearTrack(record->state, track);
}

void SkeletonInstance_SetMix(SkeletonInstance* record, const char* from, const char* to, float duration)
{
    if (record->stateData && from && to)
        AnimationStateData_SetMixByName(record->stateData, from, to, duration);
}

const char* SkeletonInstance_GetTrackAnimationName(const SkeletonInstance* record, int32_t track)
{
    const TrackEntry* entry = SkeletonInstance_GetTrack(record, track);
    return entry ? entry->animation->name : "";
}

bool SkeletonInstance_IsTrackLooping(const SkeletonInstance* record, int32_t track)
{
    const TrackEntry* entry = SkeletonInstance_GetTrack(record, track);
    return entry && entry->loop;
}

bool SkeletonInstance_IsTrackFinished(const SkeletonInstance* record, int32_t track)
{
    const TrackEntry* entry = SkeletonInstance_GetTrack(record, track);
    return entry && !entry->loop && entry->trackTime >= entry->animation->duration;
}
