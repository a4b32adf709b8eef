#include <cmath>

#include "Files/Animation/Animation.h"
#include "Files/Animation/SkeletonData.h"

namespace {

// One update sweeps at most this many loops of an animation, so that a huge
// step over a short loop stays a bounded walk.
constexpr double kMostLoopsSwept = 65536.0;

const AnimationTimeline* EventTimeline(const Animation* animation)
{
    for (int32_t i = 0; i < animation->timelineCount; ++i) {
        if (animation->timelines[i].type == TIMELINE_EVENT)
            return &animation->timelines[i];
    }
    return nullptr;
}

}  // namespace

void Animation_ReportEvents(const Animation* animation, float from, float to, bool loop, AnimationEventReport report,
                            void* context)
{
    const AnimationTimeline* timeline = EventTimeline(animation);
    if (!timeline || from == to || !std::isfinite(from) || !std::isfinite(to))
        return;
    // A key is crossed when it lies in [low, high), moved by whole loops.
    const bool forward = to > from;
    const double low = forward ? from : to;
    const double high = forward ? to : from;
    const double duration = loop ? double(animation->duration) : 0.0;
    double first = 0.0;
    double last = 0.0;
    if (duration > 0.0) {
        // From the loop before: its key at the very end lies on the loop's start.
        first = std::floor(low / duration) - 1.0;
        last = std::floor(high / duration);
        if (last - first > kMostLoopsSwept) {
            if (forward)
                last = first + kMostLoopsSwept;
            else
                first = last - kMostLoopsSwept;
        }
    }
    const int64_t loops = int64_t(last - first) + 1;
    const int32_t count = timeline->keyCount;
    for (int64_t n = 0; n < loops; ++n) {
        const double start = (forward ? first + double(n) : last - double(n)) * duration;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t k = forward ? i : count - 1 - i;
            const double at = start + double(timeline->frames[k]);
            if (at >= low && at < high && !report(context, timeline->events[k]))
                return;
        }
    }
}
