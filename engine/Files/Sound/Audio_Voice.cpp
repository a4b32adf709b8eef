/*
 * Stops voices, releases them and tells whether an audio group has fallen silent. A soft stop
 * mutes the voice and starts a countdown that the frame tick ends with a hard stop. A hard stop
 * hands a compressed sound to the Ogg manager and leaves its voice active; any other voice is
 * released at once, which frees its emitter, queued buffers and source.
 */
#include "Files/Sound/Audio_Voice.h"

#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/Audio_Queue.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Platform/ErrorPrint.h"

namespace {

// Ranks a stopping voice far below the default priority of 1.
constexpr float kVoiceStoppingPriority = -1.0e9f;

bool Voice_HasSource(const CNoise* voice)
{
    return voice->sourceIndex >= 0 && voice->sourceIndex < g_AudioSourceCount;
}

bool Voice_IsQueueId(int32_t id)
{
    return id >= AUDIO_QUEUE_BASE && id < AUDIO_STREAM_BASE;
}

bool Voice_SoundIsCompressed(int32_t id)
{
    const cAudio_Sound* sound = Audio_GetSound(id);
    return sound && (sound->streamed || sound->compressed);
}

void Voice_StopHard(CNoise* voice)
{
    voice->hardStopped = true;
    if (Voice_SoundIsCompressed(voice->soundId)) {
        // The voice stays active until its channel has ended, but its
        // emitter lets go now: the voice may be taken or deleted before then.
        Audio_EmitterRemoveVoice(voice);
        g_OggAudio.StopStream(voice->sourceIndex);
        return;
    }
    if (Voice_HasSource(voice)) {
        alSourceStop(g_AudioSources[voice->sourceIndex]);
        const uint32_t code = alGetError();
        if (code != AL_NO_ERROR)
            Console_Printf("Error stopping sound %d error code %d\n", int(voice->soundId), int(code));
    }
    Audio_ReleaseVoice(voice);
}

void Voice_StopSoft(CNoise* voice)
{
    // A repeated soft stop must not restart the count: set back to 1 every frame, it would never
    // get past 2 to the hard stop.
    if (voice->stopCountdown != 0)
        return;
    voice->stopCountdown = 1;
    voice->gain = 0.0f;
    voice->priority = kVoiceStoppingPriority;
    // Muted here because the tick does not update the gain during the countdown.
    if (Voice_HasSource(voice))
        alSourcef(g_AudioSources[voice->sourceIndex], AL_GAIN, Audio_VoiceEffectiveGain(voice));
}

}  // namespace

void Audio_StopVoice(CNoise* voice, bool hard)
{
    if (!Audio_IsOn() || !voice)
        return;
    // An inactive queue voice still goes through, as its source may hold buffers that must be
    // handed back.
    if (!voice->active && !Voice_IsQueueId(voice->soundId))
        return;
    if (hard)
        Voice_StopHard(voice);
    else
        Voice_StopSoft(voice);
}

void Audio_ReleaseVoice(CNoise* voice)
{
    voice->active = false;
    voice->stopCountdown = 0;
    voice->hardStopped = false;
    Audio_EmitterRemoveVoice(voice);
    // Only a queue's source holds queued buffers; a static source's buffer
    // may belong to a buffer sound that is still wanted.
    if (Voice_IsQueueId(voice->soundId))
        Audio_ProcessQueueBuffers(voice, voice->soundId, true);
    // Comes after the queue's buffers are handed back, since in OpenAL setting buffer 0 also drops
    // the source's queue.
    if (Voice_HasSource(voice))
        alSourcei(g_AudioSources[voice->sourceIndex], AL_BUFFER, 0);
}

// These stops are soft, so the voices stay active for some ticks more; Audio_GroupIsIdle tells
// when they have ended.
void Audio_StopGroupVoices(int32_t group)
{
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        CNoise* voice = g_AudioVoices.data[i];
        if (!voice || !voice->active)
            continue;
        const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
        if (sound && sound->group == group)
            Audio_StopVoice(voice, false);
    }
    // A sync group mixes its members on a source of its own, not on voices.
    g_OggAudio.StopSyncGroupsOf(group);
}

bool Audio_GroupIsIdle(int32_t group)
{
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        const CNoise* voice = g_AudioVoices.data[i];
        if (!voice || !voice->active)
            continue;
        const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
        if (sound && sound->group == group)
            return false;
    }
    // Sync groups use no voices, so the loop above cannot see them.
    return !g_OggAudio.SyncGroupsRead(group);
}

void Audio_FreeSoundBuffer(cAudio_Sound* sound)
{
    if (!sound || sound->alBuffer <= 0 || !alIsBuffer(uint32_t(sound->alBuffer)))
        return;
    const uint32_t name = uint32_t(sound->alBuffer);
    alDeleteBuffers(1, &name);
    // Forgets the name, so that the record's destructor cannot delete a newer buffer that was
    // given the same one.
    sound->alBuffer = -1;
}
