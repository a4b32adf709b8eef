// The sounds that a sequence instance's audio tracks play: an emitter per
// key and nesting path, made on first use, and their release.
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/TrackPath_Walk.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Play.h"

namespace {

void SetUpAudioKey(CTrackKeyBase*, void* context)
{
    SequenceAudioMap& map = static_cast<CSequenceInstance*>(context)->audio;
    if (map.Find(TrackPath_OfStack()))
        return;
    const int32_t emitter = Audio_CreateEmitter();
    if (emitter == -1)
        return;
    if (!TrackPathMap_Put(map, TrackPath_OfStack(), SequenceAudioEntry{-1, 1, emitter}))
        Audio_FreeEmitter(emitter);
}

}  // namespace

void SequenceInstance_SetupAudioTracks(CSequenceInstance* instance, CSequence* sequence)
{
    if (instance && sequence)
        TrackPath_WalkKeys(sequence->firstTrack, SEQUENCE_TRACK_AUDIO, SetUpAudioKey, instance);
}

// An instance without audio keys never reads its map's slots: removing
// many elements then stays within the memory of the elements themselves.
void SequenceInstance_StopAudio(CSequenceInstance* instance)
{
    if (instance->audio.count == 0)
        return;
    for (auto& entry : instance->audio) {
        SequenceAudioEntry& sound = entry.value;
        if (sound.soundId >= 0)
            Audio_StopSound(sound.soundId);
        if (sound.emitterId >= 0)
            Audio_FreeEmitter(sound.emitterId);
        sound.soundId = -1;
        sound.emitterId = -1;
    }
}

void SequenceInstance_ReleaseAudio(CSequenceInstance* instance)
{
    if (!instance)
        return;
    SequenceInstance_StopAudio(instance);
    TrackPathMap_Clear(instance->audio);
}
