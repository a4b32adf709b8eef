// The length of a named animation in seconds and in frames, and the frames
// at which its event keys of one name fire.
#include <cmath>
#include <cstring>

#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/Skeleton_Memory.h"
#include "Platform/Console.h"

namespace {

// Answers questions about an animation found by name in the skeleton data, without touching the
// playing state. The duration, frame count and event frame queries all look it up through
// FindAnimation, which prints a warning on failure, and they then return zero or null. Event
// frames come from the first event timeline only.
const Animation* FindAnimation(const SkeletonInstance* record, const char* name)
{
    const Animation* animation = record->data && name ? SkeletonData_FindAnimation(record->data, name) : nullptr;
    if (!animation)
        g_pDebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
    return animation;
}

const AnimationTimeline* EventTimeline(const Animation* animation)
{
    for (int32_t i = 0; i < animation->timelineCount; ++i) {
        if (animation->timelines[i].type == TIMELINE_EVENT)
            return &animation->timelines[i];
    }
    return nullptr;
}

bool IsNamed(const SkeletonEvent* key, const char* name)
{
    // A key without data or a name matches nothing, not even an empty name.
    return key->data && key->data->name && strcmp(key->data->name, name) == 0;
}

}  // namespace

float SkeletonInstance_GetAnimationDuration(const SkeletonInstance* record, const char* name)
{
    const Animation* animation = FindAnimation(record, name);
    return animation ? animation->duration : 0.0f;
}

int32_t SkeletonInstance_GetAnimationFrames(const SkeletonInstance* record, const char* name)
{
    const Animation* animation = FindAnimation(record, name);
    if (!animation)
        return 0;
    // The half rounds to the nearest frame: 30 frames a second for 0.75 s is 22.5, plus 0.5 gives
    // 23.
    return int32_t(std::trunc(Skeleton_FramesPerSecond(nullptr)) * animation->duration + 0.5);
}

// Returns a new array that the caller owns, or null with a count of 0.
float* SkeletonInstance_GetEventFrames(const SkeletonInstance* record, const char* animationName, const char* event,
                                       int32_t* count)
{
    *count = 0;
    const Animation* animation = FindAnimation(record, animationName);
    if (!animation)
        return nullptr;
    if (animation->timelineCount == 0) {
        g_pDebugConsole->Output("WARNING: Animation \"%s\" has no timelines\n", animationName);
        return nullptr;
    }
    const AnimationTimeline* timeline = EventTimeline(animation);
    if (!timeline) {
        g_pDebugConsole->Output("WARNING: Could not find any events in animation \"%s\"\n", animationName);
        return nullptr;
    }
    const char* name = event ? event : "";
    int32_t matches = 0;
    // Counts first, so that the array fits exactly; the fill loop must use the same test.
    for (int32_t k = 0; k < timeline->keyCount; ++k)
        matches += IsNamed(timeline->events[k], name) ? 1 : 0;
    float* frames = matches > 0 ? SKELETON_NEW_ARRAY(float, matches) : nullptr;
    // No match and a failed allocation both end here, with the same warning.
    if (!frames) {
        g_pDebugConsole->Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n", name,
                                animationName);
        return nullptr;
    }
    // The rate is not truncated or the result rounded, so frames may be fractional: a key at 1.25
    // s and 30 frames a second gives 37.5.
    const double fps = Skeleton_FramesPerSecond(nullptr);
    for (int32_t k = 0; k < timeline->keyCount; ++k) {
        if (IsNamed(timeline->events[k], name))
            frames[(*count)++] = float(fps * timeline->events[k]->time);
    }
    return frames;
}
