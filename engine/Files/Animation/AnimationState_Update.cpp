/*
 * Moves the track times and hands crossed event keys to the listener, which may call back into the
 * state. After each call the entry is looked up again by serial, and reporting stops if it was
 * replaced. A dispose made meanwhile only sets a flag, and the outermost update frees the state.
 */
#include <cmath>

#include "Files/Animation/AnimationState.h"
#include "Files/Animation/AnimationState_Internal.h"
#include "Files/Animation/SkeletonData.h"

namespace {

// One entry's events on their way to the listener.
struct EventCall {
    AnimationState* state;
    int32_t trackIndex;
    TrackEntry* entry;
    uint64_t serial;
};

// The listener may have changed the track, dropped the listener or disposed
// the state: the entry then fires no more events (and may be gone).
bool StillListening(const EventCall& call)
{
    const AnimationState* state = call.state;
    if (state->disposeWaiting || !state->listener)
        return false;
    const TrackEntry* current = AnimationState_GetCurrent(state, call.trackIndex);
    // The call's own entry pointer is not followed here, because the listener may have caused it
    // to be freed.
    return current && current->serial == call.serial;
}

bool CallListener(void* context, const SkeletonEvent* key)
{
    const auto& call = *static_cast<const EventCall*>(context);
    // The key is copied so that filling in the default string leaves the animation's data
    // unchanged.
    SkeletonEvent event = *key;
    if (!event.stringValue)
        event.stringValue = key->data->stringValue;
    call.state->listener(call.state, ANIMATION_EVENT_KEYED, call.entry, &event);
    return StillListening(call);
}

void Advance(TrackEntry* entry, float seconds)
{
    for (TrackEntry* playing = entry; playing; playing = playing->mixingFrom) {
        playing->trackTime += seconds;
        if (playing->mixingFrom)
            playing->mixTime += std::fabs(seconds);
    }
}

}  // namespace

void AnimationState_Update(AnimationState* state, float seconds)
{
    // A NaN or infinity added to a track time would never leave it.
    if (!std::isfinite(seconds))
        return;
    ++state->updating;
    // The count and the track are read afresh each turn, as the listener may add or clear tracks.
    for (int32_t i = 0; i < state->trackCount && !state->disposeWaiting; ++i) {
        TrackEntry* entry = state->tracks[i];
        if (!entry)
            continue;
        const float from = entry->trackTime;
        Advance(entry, seconds);
        if (!state->listener)
            continue;
        EventCall call = {state, i, entry, entry->serial};
        // Only the current entry reports events; those being mixed out move on silently.
        Animation_ReportEvents(entry->animation, from, entry->trackTime, entry->loop, CallListener, &call);
    }
    if (--state->updating == 0 && state->disposeWaiting)
        AnimationState_Free(state);
}
