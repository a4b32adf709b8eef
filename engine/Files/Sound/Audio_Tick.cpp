/*
 * Moves the sound manager forward by one frame, with a single clock reading shared by all the
 * fades. Groups, listener and Ogg streams are brought up to date first, then the fades of sounds,
 * then the voices, and last the emitters, recordings and play queues. Voices that were stopped
 * softly are finished here, so without the tick they would stay muted but never be released.
 */
#include "Files/Sound/Audio_Tick.h"

#include "Files/Debug/Profiler.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/ALCdevice.h"
#include "Files/Sound/DUVodiDO/AL_Clock.h"
#include "Files/Sound/DUVodiDO/AL_Startup.h"
#include "Files/Sound/DUVodiDO/ALu.h"

namespace {

// Advances a gain fade to now; a fade whose end has passed lands on its target.
template <typename Record>
void Tick_Fade(Record* record, float* gain, int64_t now)
{
    // An end time of 0 means that no fade is running.
    if (record->fadeEndTime <= 0)
        return;
    if (record->fadeEndTime < now) {
        *gain = record->fadeTargetGain;
        record->fadeEndTime = 0;
        return;
    }
    const int64_t at = now < record->fadeEndTime ? now : record->fadeEndTime;
    const double span = double(record->fadeEndTime - record->fadeStartTime);
    // A fade from 0 to 1 between times 1000000 and 3000000 stands at 500000 / 2000000 = 0.25 at
    // time 1500000. A span of 0 counts as complete, which avoids dividing by zero.
    const double fraction = span > 0.0 ? double(at - record->fadeStartTime) / span : 1.0;
    *gain = float(record->fadeStartGain + (record->fadeTargetGain - record->fadeStartGain) * fraction);
}

void Tick_FadeSounds(cOwningArrayDelete<cAudio_Sound*>& table, int64_t now)
{
    for (uint64_t i = 0; i < table.length; ++i) {
        if (cAudio_Sound* sound = table.data[i])
            Tick_Fade(sound, &sound->gain, now);
    }
}

void Tick_Voice(CNoise* voice, int64_t now)
{
    if (voice->stopCountdown != 0) {
        const int32_t was = voice->stopCountdown;
        // A soft stop sets 1; the first tick makes it 2, the second makes it 3 and stops the voice
        // hard. The count is stored before that stop, because releasing the voice resets it to 0.
        voice->stopCountdown = was + 1 > 3 ? 0 : was + 1;
        if (was + 1 <= 3 && was == 2)
            Audio_StopVoice(voice, true);
        // Leaves before the fade, which could otherwise raise the gain of a muted voice.
        return;
    }
    Tick_Fade(voice, &voice->gain, now);
    if (voice->sourceIndex >= 0 && voice->sourceIndex < g_AudioSourceCount)
        alSourcef(g_AudioSources[voice->sourceIndex], AL_GAIN, Audio_VoiceEffectiveGain(voice));
}

}  // namespace

void Audio_Tick()
{
    ProfilerScope section(PROFILE_SOUND_TICK);
    if (!Audio_IsOn())
        return;
    const int64_t now = AL_ClockNow();
    int64_t unset = 0;
    // Fills in the mix time only while it is still 0; a time already set is kept.
    g_ALuLastMixTime.compare_exchange_strong(unset, now);
    g_AudioTickTime = now;
    AudioGroupSet_Update();
    Audio_ApplyListener();
    Audio_CheckALError("Audio_Tick Start");
    g_OggAudio.Tick(g_AudioVoices.data, g_AudioVoices.length);
    if (ALCdevice_struct* device = AL_GetDevice())
        device->Poll();
    Tick_FadeSounds(g_AudioSounds, now);
    Tick_FadeSounds(g_AudioBufferSounds, now);
    Tick_FadeSounds(g_AudioQueues, now);
    // A queue's voice stopped before it ever played counts down too: it
    // hands back what it holds.
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        CNoise* voice = g_AudioVoices.data[i];
        if (voice && (voice->active || voice->stopCountdown != 0))
            Tick_Voice(voice, now);
    }
    Audio_UpdateEmitters();
    Audio_DeliverRecordings();
    Audio_ProcessQueues();
    Audio_CheckALError("Audio_Tick End");
}

void Audio_PollOgg()
{
    if (!Audio_IsOn() || !g_OggMainThreadPolling)
        return;
    // Comes on top of the call in Audio_Tick.
    g_OggAudio.Tick(g_AudioVoices.data, g_AudioVoices.length);
}

void Audio_UpdateEmitters()
{
    Audio_TickEmitters();
}
