// An audio track's work on its node: the sound of each key starts when its
// keyframe becomes active, at the offset of the head in it, follows the
// node's gain, pitch and position, and stops when the head leaves the
// keyframe, turns or stands still.
#include <algorithm>

#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceStack.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/TrackEvalNode.h"
#include "Files/Sequence/TrackEval_Types.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Play.h"

namespace {

using AudioTrackKeyframe = Keyframe<CAudioTrackKey>;

// What every active key's emitter takes this step.
struct AudioTrackSettings {
    float gain;
    float pitch;
    float x, y;
};

void AudioTrack_Stop(SequenceAudioEntry& entry)
{
    Audio_StopSound(entry.soundId);
    entry.soundId = -1;
}

// Where a sound starts in the keyframe: frames from the end the head comes
// from, in seconds when the sequence's playback speed gives them.
float AudioTrack_StartOffset(const TrackEvalContext& context, const AudioTrackKeyframe* keyframe, int32_t direction)
{
    float offset = direction > 0 ? context.head - keyframe->frame
                                 : std::max(0.0f, keyframe->length - 1.0f + keyframe->frame - context.head);
    const float rate = context.instance->speedScale * context.sequence->playbackSpeed;
    if (rate > 0.0f)
        offset /= rate;
    return offset;
}

// The sound of a key of the active keyframe: stopped when the head turned
// or did not move on the way the sound started, started when none plays and
// the head moves on, steered while it plays.
void AudioTrack_PlayActive(const TrackEvalContext& context, TrackEvalNode* node, const AudioTrackKeyframe* keyframe,
                           const CAudioTrackKey* key, SequenceAudioEntry& entry, const AudioTrackSettings& settings)
{
    const float moved = context.head - context.lastHead;
    if (entry.soundId != -1 &&
        (float(entry.direction) * context.headDirection <= 0.0f || float(entry.direction) * moved <= 0.0f))
        AudioTrack_Stop(entry);
    // Started again at once, a stopped sound would restart every step while the head stands still.
    if (entry.soundId == -1 && context.headDirection * moved > 0.0f) {
        entry.direction = int32_t(context.headDirection);
        const AudioPlayRequest request = Audio_MakeRequestOn(entry.emitterId, key->soundIndex, key->playbackMode == 0,
                                                             0.0f);
        entry.soundId = Audio_PlaySound(request);
        // A refused play is asked for again in the next step.
        if (entry.soundId != -1)
            Audio_SetTrackPos(entry.soundId, AudioTrack_StartOffset(context, keyframe, entry.direction));
    }
    node->params.typed.ints[0] = entry.emitterId;
    node->params.typed.ints[1] = entry.soundId;
    if (entry.soundId == -1)
        return;
    Audio_EmitterSetGain(entry.emitterId, settings.gain);
    Audio_EmitterSetPitch(entry.emitterId, settings.pitch);
    Audio_EmitterSetPosition(entry.emitterId, settings.x, settings.y, 0.0f);
}

}  // namespace

void AudioTrack_Evaluate(const TrackEvalContext& context, CSequenceBaseTrack* track, TrackEvalNode* node,
                         const Matrix& world)
{
    TrackEvalParams& p = node->params;
    p.typed.ints[0] = -1;
    p.typed.ints[1] = -1;
    auto* store = dynamic_cast<CKeyFrameStore<CAudioTrackKey>*>(track->GetResolvedKeyframeStore());
    if (!store)
        return;
    CSequenceInstance* instance = context.instance;
    const bool silent = instance->finished || instance->paused || !track->IsVisible();
    const int32_t active = silent ? -1 : store->FindKeyframeAt(context.head, context.sequence->length);
    const AudioTrackSettings settings{instance->volume * p.gain * context.sequence->volume, p.pitch, world.m[3][0],
                                      world.m[3][1]};
    for (int32_t index = 0; index < store->count; ++index) {
        AudioTrackKeyframe* keyframe = store->keyframes[index];
        SequenceStackScope pushedKeyframe(keyframe);
        for (const auto& channel : *keyframe->channels) {
            SequenceStackScope pushedKey(channel.value);
            auto* found = instance->audio.Find(TrackPath{g_SequenceStack.count, g_SequenceStack.items});
            if (!found)
                continue;
            if (index == active)
                AudioTrack_PlayActive(context, node, keyframe, channel.value, found->value, settings);
            else if (found->value.soundId != -1)
                AudioTrack_Stop(found->value);
        }
    }
}
