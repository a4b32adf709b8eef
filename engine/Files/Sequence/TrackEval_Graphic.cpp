// A graphic track's work on its node: the sprite of the keyframe under the
// head, its origin, and the messages of a sprite that plays a sequence of
// its own.
#include <algorithm>

#include "Files/Layer/Layer.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/Sequence_Sprite.h"
#include "Files/Sequence/TrackEvalNode.h"
#include "Files/Sequence/TrackEval_Types.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

namespace {

using GraphicTrackStore = CKeyFrameStore<CGraphicTrackKey>;

// The own sequence's position for a head: the time the head spent in the
// keyframe, in the own sequence's frames, on its timeline.
float GraphicTrack_PositionInKey(const CSequence* own, double rate, float head, float keyStart, float keyDuration)
{
    const float spent = std::min(std::max(head, keyStart), keyStart + keyDuration) - keyStart;
    return Sequence_MapToTimeline(own, float(spent * rate));
}

// Queues the messages of the sprite's own sequence that its position in
// the keyframe crossed since the previous head.
void GraphicTrack_UpdateSpriteSequence(const TrackEvalContext& context, TrackEvalNode* node, const CSprite* sprite,
                                       float framesLastSecond, int32_t keyframe, const GraphicTrackStore* store)
{
    CSequence* own = sprite->sequence;
    const TrackEvalParams& p = node->params;
    if (!own || (p.overrideFlags & TRACK_OVERRIDE_IMAGE_INDEX) || sprite->num_subimages < 2 ||
        !Sequence_LeadingFramesTrack(own))
        return;
    const float start = store->keyframes[keyframe]->frame;
    const float duration = store->GetKeyframeDuration(keyframe, context.sequence->length);
    const double rate = Sequence_SpriteRate(own, context.sequence);
    float to = GraphicTrack_PositionInKey(own, rate, context.head, start, duration);
    if ((p.overrideFlags & TRACK_OVERRIDE_IMAGE_SPEED) && p.spriteFramePosition >= 0.0f)
        to = Sequence_MapToTimeline(own, float(p.spriteFramePosition * rate));
    // The previous head mapped as the head is, so both ends lie on the own timeline.
    const float from = GraphicTrack_PositionInKey(own, rate, context.lastHead, start, duration);
    const int32_t elementId = context.element ? context.element->id : -1;
    CSequence::QueueSpriteMessageEvents(own, elementId, framesLastSecond, own->playbackSpeed, context.headDirection,
                                        from, to);
}

}  // namespace

void GraphicTrack_Evaluate(const TrackEvalContext& context, CSequenceBaseTrack* track, TrackEvalNode* node,
                           float framesLastSecond, bool changed)
{
    TrackEvalParams& p = node->params;
    p.typed.ints[0] = -1;
    const auto* store = dynamic_cast<GraphicTrackStore*>(track->GetResolvedKeyframeStore());
    if (!store)
        return;
    const int32_t keyframe = store->FindKeyframeAt(context.head, context.sequence->length);
    const CGraphicTrackKey* key = keyframe >= 0 ? store->keyframes[keyframe]->GetFirstKeyData() : nullptr;
    if (!key || !Sprite_Exists(key->spriteIndex))
        return;
    const CSprite* sprite = Sprite_Get(key->spriteIndex);
    p.typed.ints[0] = key->spriteIndex;
    // The origins were set afresh only when the parameters were evaluated;
    // added again to kept ones they would drift.
    if (changed && !(p.overrideFlags & TRACK_OVERRIDE_XORIGIN))
        p.xorigin += float(sprite->xoffset);
    if (changed && !(p.overrideFlags & TRACK_OVERRIDE_YORIGIN))
        p.yorigin += float(sprite->yoffset);
    GraphicTrack_UpdateSpriteSequence(context, node, sprite, framesLastSecond, keyframe, store);
}
