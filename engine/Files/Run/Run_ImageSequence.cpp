// The image animation of instances whose sprite plays a sequence of its
// own: the position on that sequence moves, the frames track gives the
// image index, and the sequence's messages are queued as the head crosses them.
#include <algorithm>
#include <cmath>
#include <span>

#include "Files/Code/Value/RValueConvert.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/Sequence_Sprite.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/GameSpeed.h"

namespace {

constexpr int32_t kImageSequenceAnimationEnd = 7;

CSequence* ImageSequence_Own(const CInstance* instance)
{
    const CSprite* sprite = Sprite_Get(instance->spriteIndex);
    return sprite ? sprite->sequence : nullptr;
}

// The layer element that shows the instance in the current room; -1 for none.
int32_t ImageSequence_ElementId(const CInstance* instance)
{
    if (!Room_Current || !Room_Current->instanceMap)
        return -1;
    const auto* found = Room_Current->instanceMap->Find(instance->id);
    return found && found->value ? found->value->id : -1;
}

bool ImageSequence_HasEvents(const CSequence* sequence)
{
    return (sequence->messageEventKeyframes && sequence->messageEventKeyframes->count > 0) ||
        (sequence->momentKeyframes && sequence->momentKeyframes->count > 0);
}

// The position of the frame a script gave image_index: the same share of
// one pass through the frames track, in as many passes as the index holds
// the sprite's frames.
float ImageSequence_PositionOfIndex(float imageIndex, int32_t frames, std::span<const SpriteFrameKey> keys)
{
    const double e = g_MathEpsilon;
    const int32_t count = int32_t(keys.size());
    const float pass = keys.back().frame + keys.back().length;
    const double share = double(imageIndex) / frames;
    double fraction = share - std::trunc(share);
    double passes = std::trunc(share);
    if (fraction < 0.0) {
        fraction += 1.0;
        passes = std::trunc(share - 1.0);
    }
    const double scaled = count * fraction;
    int32_t key = int32_t(scaled);
    double rest = scaled - key;
    if (rest + e >= 1.0) {
        ++key;
        rest = 0.0;
    }
    key = std::min(std::max(key, 0), count - 1);
    return float(rest * keys[size_t(key)].length + keys[size_t(key)].frame + double(pass) * passes);
}

}  // namespace

bool CInstance_AnimateBySequence(CInstance* instance)
{
    const CSprite* sprite = Sprite_Get(instance->spriteIndex);
    CSequence* sequence = sprite ? sprite->sequence : nullptr;
    if (!sequence)
        return false;
    CSequenceSpriteFramesTrack* frames = Sequence_LeadingFramesTrack(sequence);
    const std::span<const SpriteFrameKey> keys = Sequence_SpriteFrames(*sprite);
    if (frames && !keys.empty() && sprite->num_subimages > 0 && std::isfinite(instance->imageIndex) &&
        std::fabs(instance->imageIndex - frames->GetFrameAtTime(instance->sequencePosition)) > g_MathEpsilon)
        CInstance_SetSequenceImageIndex(
            instance, ImageSequence_PositionOfIndex(instance->imageIndex, sprite->num_subimages, keys), true);
    float step = sequence->playbackSpeed;
    if (sequence->playbackSpeedType == SEQUENCE_SPEED_PER_SECOND) {
        const double fps = GameSpeed_GetFPS();
        step = fps == 0.0 ? 0.0f : float(step / fps);
    }
    CInstance_SetSequenceImageIndex(
        instance, instance->imageSpeed * instance->sequenceHeadDirection * step + instance->sequencePosition, false);
    return true;
}

void CInstance_SetSequenceImageIndex(CInstance* instance, float position, bool noEvents)
{
    CSequence* sequence = ImageSequence_Own(instance);
    if (!sequence)
        return;
    const float old = instance->sequencePosition;
    const float speedBefore = instance->imageSpeed * instance->sequenceHeadDirection;
    float speed = speedBefore;
    bool finished = false;
    bool wrapped = false;
    CSequence::WrapHeadPosition(sequence, position, speed, finished, wrapped);
    instance->sequencePosition = position;
    // A ping-pong turn reverses the head for the steps to come.
    if (speed * speedBefore < 0.0f)
        instance->sequenceHeadDirection = -instance->sequenceHeadDirection;
    if (CSequenceSpriteFramesTrack* frames = Sequence_LeadingFramesTrack(sequence))
        instance->imageIndex = frames->GetFrameAtTime(position);
    // The step the query expects is the head's own: the sequence's scaled by
    // image_speed, whose sign the head speed carries. A head standing still
    // crossed nothing.
    if (!noEvents && sequence->playbackSpeed != 0.0f && speedBefore != 0.0f && ImageSequence_HasEvents(sequence))
        CSequence::QueueSpriteMessageEvents(sequence, ImageSequence_ElementId(instance), GameSpeed_GetFPS(),
                                            std::fabs(instance->imageSpeed), speed, old, position);
    if (wrapped || finished)
        PerformOwnEvent(instance, instance, EVENT_OTHER, kImageSequenceAnimationEnd);
}
