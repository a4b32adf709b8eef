// A sequence track's work on its node: the nested sequences of the
// keyframes the head crossed, their origins before the transform and their
// own tracks after it, played in their own time base.
#include <algorithm>
#include <cmath>

#include "Files/Code/GC/GC.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceStack.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/TrackEvalNode.h"
#include "Files/Sequence/TrackEval_Types.h"

namespace {

using SequenceTrackStore = CKeyFrameStore<CSequenceTrackKey>;

// Evaluates the nested sequence's tracks under the node at the heads mapped into its time base.
void SequenceTrack_EvaluateNested(const TrackEvalContext& context, CSequenceBaseTrack* track, TrackEvalNode* node,
                                  const Matrix& world, CSequence* nested, float start, float span, bool changed)
{
    // The node records the nested sequence before its tracks run. When several crossed keyframes
    // cover the head, each is evaluated in turn and the last one stays recorded.
    TrackEvalParams& p = node->params;
    p.typed.nested.sequence = nested;
    p.typed.nested.index = nested->index;
    // The node now points at a collected object, so the collector is told of the new reference.
    GC_WriteBarrier(node, nested);
    const float rate = SequenceTrack_NestedRate(context.sequence, nested);
    // Clamps an owning head to the keyframe and turns its distance from the start into nested
    // frames. With start 10, span 20 and rate 0.5, head 16 gives 3, head 40 gives 10 and head 4
    // gives 0.
    const auto local = [&](float head) { return (std::min(std::max(head, start), start + span) - start) * rate; };
    float head = local(context.head);
    const float lastHead = local(context.lastHead);
    // Taken from the owning heads, not the context's direction; equal heads count as forward.
    float direction = context.lastHead > context.head ? -1.0f : 1.0f;
    bool finished = false;
    bool wrapped = false;
    CSequence::WrapHeadPosition(nested, head, direction, finished, wrapped);
    // A copy, since the evaluation takes a pointer it may write through while the caller's matrix
    // is const.
    Matrix running = world;
    TrackEvalNode_Evaluate(context.manager, context.element, nested, context.instance, &node->firstChild, node,
                           &running, track, nested->firstTrack, head, lastHead, direction, changed);
}

// What a keyframe the head crossed does in the phase, when the head is inside it.
void SequenceTrack_ApplyKeyframe(const TrackEvalContext& context, CSequenceBaseTrack* track, TrackEvalNode* node,
                                 const Matrix& world, int32_t phase, bool changed, const SequenceTrackStore* store,
                                 int32_t index)
{
    Keyframe<CSequenceTrackKey>* keyframe = store->keyframes[index];
    CSequenceTrackKey* key = keyframe->GetFirstKeyData();
    CSequence* nested = key ? SequenceManager_GetSequence(key->sequenceIndex) : nullptr;
    // A sequence that holds itself would nest without end.
    if (!nested || SequenceStack_Contains(nested))
        return;
    // Pushed only after the test above, or the sequence would find itself there. The entries stand
    // while the nested tracks run, so a deeper keyframe naming the same sequence is turned away.
    SequenceStackScope pushedKeyframe(keyframe);
    SequenceStackScope pushedKey(key);
    SequenceStackScope pushedNested(nested);
    const float start = keyframe->frame;
    const float span = SequenceTrack_Span(store, index, context.sequence->length);
    // Whole frames decide. With start 10 and span 20 a head of 29.9 counts as 29 and is inside,
    // while 30 is outside, so a stretched keyframe ends exactly where the next begins.
    const float head = std::trunc(context.head);
    if (head < start || head >= start + span)
        return;
    TrackEvalParams& p = node->params;
    if (phase == 0) {
        // Origins set afresh only when the parameters were evaluated.
        if (changed && !(p.overrideFlags & TRACK_OVERRIDE_XORIGIN))
            p.xorigin += nested->xorigin;
        if (changed && !(p.overrideFlags & TRACK_OVERRIDE_YORIGIN))
            p.yorigin += nested->yorigin;
        return;
    }
    SequenceTrack_EvaluateNested(context, track, node, world, nested, start, span, changed);
}

}  // namespace

float SequenceTrack_Span(const CKeyFrameStore<CSequenceTrackKey>* store, int32_t index, float owningLength)
{
    const Keyframe<CSequenceTrackKey>* keyframe = store->keyframes[index];
    if (!keyframe->stretch)
        return keyframe->length;
    // Keyframes at 10 and 40 give the first a span of 30; the last, in a sequence 100 long, gets
    // 60.
    const float until = index + 1 < store->count ? store->keyframes[index + 1]->frame : owningLength;
    return until - keyframe->frame;
}

float SequenceTrack_NestedRate(const CSequence* owner, const CSequence* nested)
{
    // Keeps the division below from a zero divisor.
    if (owner->playbackSpeed == 0.0f)
        return 1.0f;
    // Both speeds are rates over time here, so their ratio counts: nested 30 under owner 60
    // advances 0.5 frames for each owning frame.
    if (owner->playbackSpeedType == SEQUENCE_SPEED_PER_SECOND)
        return nested->playbackSpeed / owner->playbackSpeed;
    return nested->playbackSpeed;
}

void SequenceTrack_Evaluate(const TrackEvalContext& context, CSequenceBaseTrack* track, TrackEvalNode* node,
                            const Matrix& world, int32_t phase, bool changed)
{
    TrackEvalParams& p = node->params;
    // Cleared before the early returns and in either phase, so a node whose head has left its
    // keyframes doesn't keep the sequence of an earlier step.
    p.typed.nested.sequence = nullptr;
    p.typed.nested.index = -1;
    auto* store = dynamic_cast<SequenceTrackStore*>(track->GetResolvedKeyframeStore());
    if (!store)
        return;
    const CSequence* owner = context.sequence;
    float speed = owner->playbackSpeed;
    float direction = context.headDirection;
    // The search gets a speed that isn't negative, with the sign moved into the direction: speed
    // -2 with direction 1 becomes 2 with -1.
    if (speed < 0.0f) {
        speed = -speed;
        direction = -direction;
    }
    int32_t firsts[2];
    int32_t lasts[2];
    if (!store->FindKeyframesInRange(owner->loopmode, speed, owner->length, context.lastHead, context.head, direction,
                                     firsts, lasts, false, false))
        return;
    for (int32_t run = 0; run < 2; ++run) {
        // The search answers with up to two runs of indices; a negative first, or one beyond its
        // last, marks a run as empty.
        if (firsts[run] < 0 || firsts[run] > lasts[run])
            continue;
        for (int32_t index = firsts[run]; index <= lasts[run]; ++index)
            SequenceTrack_ApplyKeyframe(context, track, node, world, phase, changed, store, index);
    }
}
