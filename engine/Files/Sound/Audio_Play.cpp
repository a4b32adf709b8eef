/*
 * Plays sounds and controls them while they play. Audio_PlaySound takes a request through five
 * steps: validate it, get a voice, fill the voice in, set up its AL source, start it. Later calls
 * take an id: from AUDIO_INSTANCE_BASE up it names one voice, below that a sound, and pausing or
 * stopping a sound reaches its voices. Streamed and compressed sounds are driven through
 * g_OggAudio by the voice's source index, the others by AL calls on the source itself. Gain and
 * pitch reach a source as the product of the voice's, the sound's and the emitter's factors.
 */
#include "Files/Sound/Audio_Play.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Files/IO/Files/LoadSave.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Queue.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Clock.h"
#include "Files/Sound/Ogg_Layout.h"
#include "Files/Sound/Sound_Load.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// These two bound what Audio_SoundSetPitch stores and stand in for the pitches Play_VoicePitch
// replaces.
constexpr float kPlayMinPitch = 0.0039f;
constexpr float kPlayMaxPitch = 256.0f;
constexpr int32_t kPlayPathBytes = 1024;
// Must equal OGG_HALF_BYTES (0x4000 is 16384), the bytes in one decoded half: stream positions are
// counted in blocks of this size.
constexpr int32_t kPlayOggBlockBytes = 16384;
// Microseconds: the clock's far end, well inside an int64.
constexpr double kPlayFadeNever = 4.0e18;

bool Play_IsInstanceId(int32_t id)
{
    return id >= AUDIO_INSTANCE_BASE;
}

bool Play_IsQueueId(int32_t id)
{
    return id >= AUDIO_QUEUE_BASE && id < AUDIO_STREAM_BASE;
}

bool Play_IsCompressed(const cAudio_Sound* sound)
{
    // A null sound counts as not compressed, so the result of Audio_GetSound can be passed in
    // untested.
    return sound && (sound->streamed || sound->compressed);
}

bool Play_HasSource(const CNoise* voice)
{
    // A voice's source index is its slot in g_AudioVoices, and the pool may hold fewer sources
    // than the voice limit allows: with 32 sources, the voice in slot 32 has none. Test this
    // before Play_Source, which indexes the pool unchecked.
    return voice->sourceIndex >= 0 && voice->sourceIndex < g_AudioSourceCount;
}

uint32_t Play_Source(const CNoise* voice)
{
    return g_AudioSources[voice->sourceIndex];
}

int32_t Play_SourceState(const CNoise* voice)
{
    // Without a source the answer stays AL_INITIAL, so such a voice is neither playing nor paused,
    // and Alloc_FreeVoice may take it back.
    int32_t state = AL_INITIAL;
    if (Play_HasSource(voice))
        alGetSourcei(Play_Source(voice), AL_SOURCE_STATE, &state);
    return state;
}

bool Play_IsPlayingOrPaused(int32_t state)
{
    return state == AL_PLAYING || state == AL_PAUSED;
}

// Active, not stopping and with a source: a voice whose AL values may change now.
bool Play_IsLive(const CNoise* voice)
{
    return voice && voice->active && voice->stopCountdown == 0 && Play_HasSource(voice);
}

// Calls act on every voice of an asset-like id or on the one voice of an instance id.
template <typename Act>
void Play_ForEachVoiceOf(int32_t id, Act act)
{
    // The two paths differ in what act receives. Audio_FindVoice passes over idle and stopping
    // voices, while the loop below hands on every voice with the sound id, so act must test the
    // state itself.
    if (Play_IsInstanceId(id)) {
        if (CNoise* voice = Audio_FindVoice(id))
            act(voice);
        return;
    }
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        CNoise* voice = g_AudioVoices.data[i];
        if (voice && voice->soundId == id)
            act(voice);
    }
}

void Play_PauseVoice(CNoise* voice)
{
    const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
    if (!voice->active || !sound)
        return;
    // A stream is paused through its channel in the Ogg manager and leaves here before the source
    // is touched.
    if (Play_IsCompressed(sound)) {
        g_OggAudio.PauseStream(voice->sourceIndex);
        return;
    }
    // A source that has already stopped is left alone, so a finished voice does not turn into a
    // paused one.
    if (Play_SourceState(voice) != AL_PLAYING)
        return;
    alSourcePause(Play_Source(voice));
    const uint32_t code = alGetError();
    if (code != AL_NO_ERROR)
        Console_Printf("Error pausing sound %d error code %d\n", int(voice->soundId), int(code));
}

void Play_ResumeVoice(CNoise* voice)
{
    const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
    if (!voice->active || !sound)
        return;
    if (Play_IsCompressed(sound)) {
        g_OggAudio.ResumeStream(voice->sourceIndex);
        return;
    }
    // Playing a stopped source would start the sound again from its beginning, so only a paused
    // one is resumed.
    if (Play_SourceState(voice) != AL_PAUSED)
        return;
    alPlayMask(uint32_t(voice->listenerMask));
    alSourcePlay(Play_Source(voice));
    const uint32_t code = alGetError();
    if (code != AL_NO_ERROR)
        Console_Printf("Error resuming sound %d error code %d\n", int(voice->soundId), int(code));
}

template <typename Record>
void Play_StartFade(Record* record, float from, float gain, float milliseconds)
{
    // Serves voices and sounds, whose records have the same fade fields. The clock counts
    // microseconds: 500 milliseconds asked for at 2,000,000 end at 2,500,000. The gain itself does
    // not change here.
    const int64_t now = AL_ClockNow();
    record->fadeStartGain = from;
    record->fadeTargetGain = gain;
    record->fadeStartTime = now;
    // A time past the clock's range (or no number) has no end time: the fade
    // ends at the clock's far end, and one long over at the next tick.
    const double end = double(now) + double(milliseconds) * 1000.0;
    // Written as a negated "less than" because no number fails every comparison and must take the
    // far end too. A time far below the range becomes 1 and not 0, since an end time of 0 means
    // that no fade runs.
    if (!(end < kPlayFadeNever))
        record->fadeEndTime = int64_t(kPlayFadeNever);
    else
        record->fadeEndTime = end > -kPlayFadeNever ? int64_t(end) : 1;
}

// The AL source refuses a pitch below 0 or no number, and a new sound would
// play at the pitch it kept from an earlier one: such a voice takes the
// setter's least pitch, or 1 for no number, and an infinite one its
// greatest. Any other pitch plays as given.
float Play_VoicePitch(float pitch)
{
    if (std::isnan(pitch))
        return 1.0f;
    if (pitch < 0.0f)
        return kPlayMinPitch;
    // Minus infinity was caught above as a negative pitch, so the infinity that gets here is the
    // positive one.
    return std::isinf(pitch) ? kPlayMaxPitch : pitch;
}

// Of factors that are numbers and not negative: in floats a product of
// large ones may pass the range before it meets a 0, and infinity times 0
// is no number, which an AL source refuses, keeping what an earlier sound
// gave it. In doubles the product stays a number; past a float's range it
// takes the largest float.
float Play_Product(float a, float b, float c)
{
    // With 1e30, 1e30 and 0, floats would give infinity times 0; doubles give 1e60 times 0, which
    // is 0. Even three of the largest floats multiply to about 4e115, well inside a double.
    const double product = double(a) * double(b) * double(c);
    return float(std::min(product, double(std::numeric_limits<float>::max())));
}

// A gain that is no number or infinite (1 / distance at distance 0) would
// reach the mixers as one: the game is told and the gain stays.
bool Play_GainIsFinite(const char* caller, float gain)
{
    if (std::isfinite(gain))
        return true;
    Console_Printf("%s: gain %g is not a finite number, the gain stays\n", caller, double(gain));
    return false;
}

void Play_SetVoiceGain(CNoise* voice, float gain, float milliseconds)
{
    // With a time the call only records a fade from the present gain; the AL source keeps its gain
    // for now.
    if (milliseconds != 0.0f) {
        Play_StartFade(voice, voice->gain, gain, milliseconds);
        return;
    }
    // The same gain still has work to do while a fade runs: the fade must be cancelled, or it
    // would carry the gain on to its old target.
    if (gain == voice->gain && voice->fadeEndTime == 0)
        return;
    voice->gain = gain;
    voice->fadeEndTime = 0;
    // A voice that is not live keeps the new gain in its record alone; Audio_ApplyVoiceSource or a
    // later change takes it to a source.
    if (Play_IsLive(voice))
        alSourcef(Play_Source(voice), AL_GAIN, Audio_VoiceEffectiveGain(voice));
}

void Play_SetSoundGain(int32_t id, cAudio_Sound* sound, float gain, float milliseconds)
{
    if (milliseconds != 0.0f) {
        Play_StartFade(sound, sound->gain, gain, milliseconds);
        return;
    }
    sound->gain = gain;
    // An immediate gain ends a fade of the sound that is still running.
    sound->fadeEndTime = 0;
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        CNoise* voice = g_AudioVoices.data[i];
        // A voice's own gain is not changed. With voice gain 0.5 and no emitter, a new sound gain
        // of 0.8 puts 0.4 on the source.
        if (Play_IsLive(voice) && voice->soundId == id)
            alSourcef(Play_Source(voice), AL_GAIN, Audio_VoiceEffectiveGain(voice));
    }
}

// A voice's position past its sound's length, which a start offset past
// the end gives an uncompressed voice until the mixer moves it: wrapped
// when the voice loops, else the length. A length not known keeps it.
float Play_WithinLength(const CNoise* voice, float length, double seconds)
{
    // For a length of 4 seconds and a position of 9.5, a looping voice gets 1.5 and any other gets
    // 4.
    if (length <= 0.0f || seconds <= length)
        return float(seconds);
    return voice->loop ? float(std::fmod(seconds, double(length))) : length;
}

// Played blocks, processed buffers and the offset into the current one, and
// the seek they follow, read again while the stream's thread or the device
// moved on between them: a position never steps back by a block nor adds the
// blocks played before a seek to its target.
int64_t Play_StreamedSamples(const SOggChannel* channel, int64_t perBlock, int64_t* seekMilliseconds)
{
    const auto source = uint32_t(channel->source);
    int64_t samples = 0;
    // The tries are bounded so that a busy stream cannot hold up the caller; after 100 the last
    // reading is used as it is.
    for (int32_t tries = 0; tries < 100; ++tries) {
        // Works with the stream's thread without a lock: the count is odd while the thread is
        // changing the numbers, so a reading holds only if the count was even and is the same
        // afterwards.
        const uint32_t refills = channel->refills;
        int32_t processed = 0;
        int32_t after = 0;
        int32_t offset = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        // Read a second time because the source may pass into its next buffer between the calls,
        // and the offset would then belong to another buffer than the first count.
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &after);
        // With 4096 samples a block, 10 blocks played, 1 processed and an offset of 100, this is
        // 11 * 4096 + 100 = 45156.
        samples = int64_t(channel->buffersPlayed + processed) * perBlock + offset;
        *seekMilliseconds = channel->seekMilliseconds;
        if (refills % 2 == 0 && refills == channel->refills && processed == after)
            break;
    }
    return samples;
}

// The voice's place in its channel's stream, after the channel's start.
float Play_CompressedPosition(const CNoise* voice, cAudio_Sound* sound)
{
    if (voice->hardStopped)
        return 0.0f;
    // A rate of 0 means the sound's headers have not been read yet. If it is still 0 after reading
    // them, the test below returns before the division by the rate.
    if (sound->sampleRate == 0)
        Ogg_ResolveAndReadInfo(sound);
    SOggChannel* channel = g_OggAudio.GetChannel(voice->sourceIndex, -1);
    if (!channel || sound->sampleRate == 0 || channel->source < 0)
        return 0.0f;
    // Samples per channel in one block, at 2 bytes a sample: for 2 played channels 16384 / 4 =
    // 4096.
    const int64_t perBlock = kPlayOggBlockBytes / (2 * Ogg_PlayedChannels(sound->channels));
    int64_t seekMilliseconds = 0;
    const double samples = double(Play_StreamedSamples(channel, perBlock, &seekMilliseconds));
    // Blocks are counted from the last seek, so its target is added: 44100 samples at 44100 Hz
    // after a seek to 5000 milliseconds are at 6 seconds.
    const double seconds = samples / sound->sampleRate + double(seekMilliseconds) / 1000.0;
    return Play_WithinLength(voice, sound->length, seconds);
}

float Play_BufferLength(cAudio_Sound* sound)
{
    const uint32_t buffer = uint32_t(sound->alBuffer);
    int32_t size = 0, bits = 0, channels = 0, frequency = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    alGetBufferi(buffer, AL_BITS, &bits);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    alGetBufferi(buffer, AL_FREQUENCY, &frequency);
    // Fewer than 8 bits would make bits / 8 zero, and the division below fail. On failure
    // sound->length is left as it was.
    if (alGetError() != AL_NO_ERROR || bits < 8 || channels <= 0 || frequency <= 0)
        return -1.0f;
    // Bytes to seconds: 176400 bytes in 2 channels of 16 bits are 44100 samples each, 1 second at
    // 44100 Hz. The result is stored, so Audio_SoundLength need not ask AL again.
    sound->length = float(size / channels / (bits / 8)) / float(frequency);
    return sound->length;
}

}  // namespace

AudioPlayRequest Audio_MakeRequest(int32_t soundId, float priority, bool loop)
{
    AudioPlayRequest request;
    // May be null for an unknown id; Audio_ValidateRequest reports that, so a request must pass it
    // before it is used.
    request.sound = Audio_GetSound(soundId);
    request.soundId = soundId;
    request.priority = priority;
    request.loop = loop;
    return request;
}

AudioPlayRequest Audio_MakeRequestAt(int32_t soundId, bool loop, float priority, const float position[6])
{
    // The six numbers are x, y, z, reference distance, maximum distance and rolloff factor, in the
    // order Audio_ApplyVoiceSource reads them.
    AudioPlayRequest request = Audio_MakeRequest(soundId, priority, loop);
    request.kind = AUDIO_REQUEST_AT;
    std::copy(position, position + 6, request.position);
    return request;
}

AudioPlayRequest Audio_MakeRequestOn(int32_t emitterIndex, int32_t soundId, bool loop, float priority)
{
    AudioPlayRequest request = Audio_MakeRequest(soundId, priority, loop);
    request.kind = AUDIO_REQUEST_ON;
    request.emitterIndex = emitterIndex;
    request.emitter = Audio_GetEmitter(emitterIndex);
    // A missing emitter is let through here with the request's own mask, and Audio_ValidateRequest
    // turns the request down later.
    if (request.emitter)
        request.listenerMask = uint32_t(request.emitter->listenerMask);
    return request;
}

bool Audio_ValidateRequest(const AudioPlayRequest& request)
{
    // The one refusal without a console line: with sound off, a game may go on asking for sounds.
    if (!Audio_IsOn())
        return false;
    // Must come before the group and refusal tests, which read the sound.
    if (!request.sound) {
        Console_Printf("Error: No sound found for asset index %d\n", int(request.soundId));
        return false;
    }
    if (!AudioGroupSet_IsLoaded(request.sound->group)) {
        const char* name = Audio_GetSoundName(request.soundId);
        Console_Printf("Error: Audio group for %s (%d) is not loaded\n", name ? name : "<undefined>",
                       int(request.sound->group));
        return false;
    }
    if (Ogg_IsRefused(request.sound)) {
        Console_Printf("Error: %s (%d) cannot be played\n", Audio_SoundLabel(request.soundId), int(request.soundId));
        return false;
    }
    // The other kinds carry no emitter, so the tests below would wrongly refuse them.
    if (request.kind != AUDIO_REQUEST_ON)
        return true;
    if (!request.emitter) {
        Console_Printf("Error: No emitter found for index %d\n", int(request.emitterIndex));
        return false;
    }
    if (!request.emitter->active) {
        Console_Printf("Error: Emitter %d is inactive\n", int(request.emitterIndex));
        return false;
    }
    return true;
}

namespace {

CNoise* Alloc_QueueVoice(int32_t soundId)
{
    // A queue plays on the voice Audio_QueueVoice gives for it, not on a free or stolen one. While
    // that voice is stopping, playing or paused the answer is null, so a second play of the same
    // queue returns -1.
    CNoise* voice = Audio_QueueVoice(soundId);
    if (!voice || voice->stopCountdown != 0)
        return nullptr;
    const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
    if (!voice->active || !sound)
        return voice;
    if (Play_IsCompressed(sound) || Play_IsPlayingOrPaused(Play_SourceState(voice)))
        return nullptr;
    return voice;
}

bool Alloc_StillQueued(const CNoise* voice)
{
    // A queue's voice that still has buffers on its source is not free, even when it is idle:
    // another sound on that source would take the place of the queued data.
    if (!Play_IsQueueId(voice->soundId) || !Play_HasSource(voice))
        return false;
    int32_t queued = 0;
    alGetSourcei(Play_Source(voice), AL_BUFFERS_QUEUED, &queued);
    return queued > 0;
}

CNoise* Alloc_FreeVoice()
{
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        CNoise* voice = g_AudioVoices.data[i];
        if (!voice || Alloc_StillQueued(voice))
            continue;
        if (!voice->active)
            return voice;
        // For a compressed voice the active flag alone says whether it plays, as in
        // Audio_VoiceIsPlaying; its source state is no sign of an end.
        if (voice->compressed)
            continue;
        const int32_t state = Play_SourceState(voice);
        // An active voice whose source has run out is taken back here, and released before it is
        // handed to its next sound.
        if (state == AL_STOPPED || state == AL_INITIAL) {
            Audio_ReleaseVoice(voice);
            return voice;
        }
    }
    return nullptr;
}

CNoise* Alloc_StealVoice(float priority, bool compressed)
{
    CNoise* victim = nullptr;
    // Starts at the new sound's priority and the test is strict, so an equal priority is not
    // displaced. Among priorities 5, 3 and 3, a sound of priority 4 takes the first 3, and one of
    // priority 3 takes nothing.
    float lowest = priority;
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        CNoise* voice = g_AudioVoices.data[i];
        // A compressed voice may be taken for another compressed sound only; an uncompressed voice
        // may be taken for either kind.
        if (!voice || voice->priority >= lowest || (voice->compressed && !compressed))
            continue;
        victim = voice;
        lowest = voice->priority;
    }
    // Stopped hard, since the caller fills the record for its next sound straight away.
    if (victim)
        Audio_StopVoice(victim, true);
    return victim;
}

}  // namespace

CNoise* Audio_AllocVoice(int32_t soundId, float priority)
{
    if (!Audio_IsOn())
        return nullptr;
    if (Play_IsQueueId(soundId))
        return Alloc_QueueVoice(soundId);
    // Tries the gentlest way first: a free voice, then a new slot while the limit allows, and last
    // a voice of lower priority, which cuts a sound off.
    if (CNoise* voice = Alloc_FreeVoice())
        return voice;
    if (g_AudioVoices.length < uint64_t(g_AudioVoiceLimit)) {
        auto* voice = new CNoise();
        // The index is taken before the table grows, so slot and source agree: the sixth voice
        // gets slot 5 and source 5.
        voice->sourceIndex = int32_t(g_AudioVoices.length);
        g_AudioVoices.SetLength(g_AudioVoices.length + 1);
        g_AudioVoices.data[g_AudioVoices.length - 1] = voice;
        return voice;
    }
    if (g_AudioVoices.length == 0)
        return nullptr;
    return Alloc_StealVoice(priority, Play_IsCompressed(Audio_GetSound(soundId)));
}

void Audio_InitVoice(CNoise* voice, const AudioPlayRequest& request)
{
    voice->fadeStartGain = 0.0f;
    voice->fadeTargetGain = 0.0f;
    voice->fadeStartTime = 0;
    voice->fadeEndTime = 0;
    voice->stopCountdown = 0;
    // A new number for each play: an id kept from this record's previous sound no longer finds the
    // voice.
    voice->instanceId = Audio_NewInstanceId();
    voice->soundId = request.soundId;
    voice->priority = request.priority;
    voice->loop = request.loop;
    voice->gain = request.gain;
    // An offset that is no finite number is taken as not given.
    voice->startOffset = std::isfinite(request.startOffset) ? request.startOffset : -1.0f;
    voice->pitch = Play_VoicePitch(request.pitch);
    voice->listenerMask = int32_t(request.listenerMask);
    // The other kinds must clear the pointer, or a reused voice would keep the gain and pitch of
    // its former emitter.
    voice->emitter = request.kind == AUDIO_REQUEST_ON ? request.emitter : nullptr;
    if (voice->emitter)
        Audio_EmitterAddVoice(voice->emitter, voice);
}

void Audio_ApplyVoiceSource(CNoise* voice, const AudioPlayRequest& request)
{
    if (!Play_HasSource(voice))
        return;
    const uint32_t source = Play_Source(voice);
    // Needs the fields set by Audio_InitVoice: the products read the voice's sound id and emitter
    // as well as its own gain and pitch.
    alSourcef(source, AL_GAIN, Audio_VoiceEffectiveGain(voice));
    alSourcef(source, AL_PITCH, Audio_VoiceEffectivePitch(voice));
    if (request.kind == AUDIO_REQUEST_PLAIN) {
        alSourcef(source, AL_MAX_DISTANCE, g_AudioDefaultMaxDistance);
        // The position is relative to the listener, so zeros place the sound at the listener
        // wherever it moves, and distance does not change its loudness.
        alSourcei(source, AL_SOURCE_RELATIVE, 1);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        return;
    }
    if (request.kind == AUDIO_REQUEST_AT) {
        // A sound at a fixed point has no velocity. Zero is written out because the source may
        // still hold the velocity of an emitter's sound.
        const float* at = request.position;
        alSourcef(source, AL_MAX_DISTANCE, at[4]);
        alSourcei(source, AL_SOURCE_RELATIVE, 0);
        alSource3f(source, AL_POSITION, at[0], at[1], at[2]);
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSourcef(source, AL_REFERENCE_DISTANCE, at[3]);
        alSourcef(source, AL_ROLLOFF_FACTOR, at[5]);
    } else {
        // Read without a null test: Audio_ValidateRequest has refused a request of this kind
        // without an emitter.
        const CEmitter* emitter = request.emitter;
        alSourcef(source, AL_MAX_DISTANCE, emitter->falloffMaximum);
        alSourcei(source, AL_SOURCE_RELATIVE, 0);
        alSource3f(source, AL_POSITION, emitter->x, emitter->y, emitter->z);
        alSource3f(source, AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
        alSourcef(source, AL_REFERENCE_DISTANCE, emitter->falloffReference);
        alSourcef(source, AL_ROLLOFF_FACTOR, emitter->falloffFactor);
    }
    const int32_t model = Audio_FalloffALModel(g_AudioFalloffModel);
    if (model < 0)
        Console_Printf("Audio falloff is an unknown model\n");
    alSourcei(source, AL_SOURCE_DISTANCE_MODEL, uint32_t(model));
}

void Audio_ResolveStreamPath(cAudio_Sound* sound)
{
    // A path once found is kept. A file that was missing leaves resolvedPath null, so the next
    // start looks for it again.
    if (!sound->streamed || sound->resolvedPath)
        return;
    char path[kPlayPathBytes];
    LoadSave_ResolveReadPath(path, sizeof(path), sound->fileName ? sound->fileName : "");
    if (LoadSave_FileExists(path))
        sound->resolvedPath = MemAlloc_StrDup(path);
}

bool Audio_StartVoice(cAudio_Sound* sound, CNoise* voice)
{
    if (!Audio_IsOn())
        return false;
    bool started = false;
    // Tested before the sound's own data: a queue's buffers are already on the source, and setting
    // AL_BUFFER would replace them.
    if (Play_IsQueueId(voice->soundId) && Play_HasSource(voice)) {
        alPlayMask(uint32_t(voice->listenerMask));
        alSourcePlay(Play_Source(voice));
        started = true;
    } else if (Play_IsCompressed(sound)) {
        // The path must be settled before the Ogg manager gets the sound. The -1 passed to it
        // stands for no sync group, the -1 it returns for failure.
        Audio_ResolveStreamPath(sound);
        started = g_OggAudio.PlaySound(sound, voice, -1) != -1;
    } else if (sound->alBuffer > 0 && Play_HasSource(voice)) {
        const uint32_t source = Play_Source(voice);
        // The buffer goes on before the offset, which is a place within the source's buffer.
        alSourcei(source, AL_BUFFER, uint32_t(sound->alBuffer));
        alBufferName(uint32_t(sound->alBuffer), sound->fileName ? sound->fileName : "");
        if (alGetError() != AL_NO_ERROR)
            Console_Printf("Error setting audio sample buffer %d\n", int(sound->alBuffer));
        alSourcei(source, AL_LOOPING, voice->loop ? 1 : 0);
        // A start offset of -1 means none was given, and the sound's default position is used. An
        // offset of 0 counts as given and starts at the beginning even when the default is 12
        // seconds.
        alSourcef(source, AL_SEC_OFFSET,
                  voice->startOffset != -1.0f ? voice->startOffset : sound->defaultTrackPosition);
        Audio_CheckALError("Failed to set track position");
        alPlayMask(uint32_t(voice->listenerMask));
        alSourcePlay(source);
        started = true;
    }
    // Undoes the Audio_EmitterAddVoice of Audio_InitVoice, so that the emitter does not list a
    // voice that is not playing.
    if (!started) {
        Audio_EmitterRemoveVoice(voice);
        return false;
    }
    // These flags change only after a start, and hardStopped must be cleared or
    // Play_CompressedPosition would go on answering 0.
    voice->hardStopped = false;
    voice->compressed = Play_IsCompressed(sound);
    voice->active = true;
    return true;
}

int32_t Audio_PlaySound(const AudioPlayRequest& request)
{
    if (!Audio_ValidateRequest(request))
        return -1;
    // Null, and so -1 for the caller, also when the voices are all in use and none has a lower
    // priority than the request.
    CNoise* voice = Audio_AllocVoice(request.soundId, request.priority);
    if (!voice)
        return -1;
    // Clears an error left by earlier calls, so that those logged from here on come from this
    // play.
    Audio_CheckALError("Before playing sound");
    Audio_InitVoice(voice, request);
    if (Play_IsQueueId(request.soundId))
        Audio_QueueHoldVoice(request.soundId, voice);
    // Set before the start, so that the first samples already have the right gain, pitch and
    // place.
    Audio_ApplyVoiceSource(voice, request);
    Audio_StartVoice(request.sound, voice);
    Audio_CheckALError("After playing sound");
    return voice->instanceId;
}

float Audio_VoiceEffectiveGain(const CNoise* voice)
{
    const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
    // Voice 0.5, sound 0.8 and emitter 0.5 give 0.2. A sound that is gone counts as 1.
    return Play_Product(voice->gain, sound ? sound->gain : 1.0f, Audio_EmitterGain(voice->emitter));
}

float Audio_VoiceEffectivePitch(const CNoise* voice)
{
    const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
    return Play_Product(voice->pitch, sound ? sound->pitch : 1.0f, Audio_EmitterPitch(voice->emitter));
}

bool Audio_VoiceIsPlaying(const CNoise* voice)
{
    if (!voice || voice->stopCountdown != 0 || !voice->active)
        return false;
    const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
    if (!sound)
        return false;
    // A paused voice counts as playing here. For a compressed sound being active is enough,
    // whatever its source does.
    return Play_IsCompressed(sound) || Play_IsPlayingOrPaused(Play_SourceState(voice));
}

void Audio_StopSound(int32_t id)
{
    if (!Audio_IsOn())
        return;
    Play_ForEachVoiceOf(id, [](CNoise* voice) {
        // A voice already stopped hard is passed over, so the softer stop is not applied on top.
        if (!voice->hardStopped)
            Audio_StopVoice(voice, false);
    });
}

void Audio_StopAll(bool hard)
{
    // Does not ask whether sound is on, unlike the calls by id, so voices can be stopped after it
    // is switched off.
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i)
        Audio_StopVoice(g_AudioVoices.data[i], hard);
}

void Audio_PauseSound(int32_t id)
{
    if (Audio_IsOn())
        Play_ForEachVoiceOf(id, Play_PauseVoice);
}

void Audio_ResumeSound(int32_t id)
{
    if (Audio_IsOn())
        Play_ForEachVoiceOf(id, Play_ResumeVoice);
}

void Audio_PauseAll()
{
    for (uint64_t i = 0; Audio_IsOn() && i < g_AudioVoices.length; ++i) {
        CNoise* voice = g_AudioVoices.data[i];
        if (voice && voice->active)
            Play_PauseVoice(voice);
    }
}

void Audio_ResumeAll()
{
    for (uint64_t i = 0; Audio_IsOn() && i < g_AudioVoices.length; ++i) {
        CNoise* voice = g_AudioVoices.data[i];
        // Nothing records who paused a voice, so this also resumes sounds that were paused one by
        // one with Audio_PauseSound.
        if (voice && voice->active)
            Play_ResumeVoice(voice);
    }
}

void Audio_SoundSetGain(int32_t id, float gain, float milliseconds)
{
    if (!Audio_IsOn() || !Play_GainIsFinite("audio_sound_gain", gain))
        return;
    gain = std::max(gain, 0.0f);
    // An instance id changes that voice's gain alone. A sound id changes the sound's gain, which
    // its later plays are multiplied by as well.
    if (Play_IsInstanceId(id)) {
        if (CNoise* voice = Audio_FindVoice(id))
            Play_SetVoiceGain(voice, gain, milliseconds);
        return;
    }
    if (cAudio_Sound* sound = Audio_GetSound(id))
        Play_SetSoundGain(id, sound, gain, milliseconds);
}

float Audio_SoundGetGain(int32_t id)
{
    if (!Audio_IsOn())
        return 0.0f;
    if (Play_IsInstanceId(id)) {
        const CNoise* voice = Audio_FindVoice(id);
        // The voice's own factor, as the setter stores it, not the product that reaches the
        // source.
        return voice ? voice->gain : 0.0f;
    }
    const cAudio_Sound* sound = Audio_GetSound(id);
    return sound ? sound->gain : 0.0f;
}

void Audio_GroupSetGain(int32_t group, float gain, float milliseconds)
{
    if (!Play_GainIsFinite("audio_group_set_gain", gain))
        return;
    for (uint64_t i = 0; Audio_IsOn() && i < g_AudioSounds.length; ++i) {
        const cAudio_Sound* sound = g_AudioSounds.data[i];
        // The slot index is the asset's id, so each sound goes through the same path as a single
        // call, with its own fade when a time is given.
        if (sound && sound->group == group)
            Audio_SoundSetGain(int32_t(i), gain, milliseconds);
    }
}

void Audio_SoundSetPitch(int32_t id, float pitch)
{
    if (!Audio_IsOn())
        return;
    // Must come before the clamp, which compares and would let no number through unchanged.
    if (std::isnan(pitch)) {
        Console_Printf("audio_sound_pitch: pitch %g is not a number, the pitch stays\n", double(pitch));
        return;
    }
    // A pitch of 0 becomes 0.0039 and one of 1000 becomes 256.
    pitch = std::clamp(pitch, kPlayMinPitch, kPlayMaxPitch);
    if (Play_IsInstanceId(id)) {
        CNoise* voice = Audio_FindVoice(id);
        if (!voice)
            return;
        voice->pitch = pitch;
        if (Play_HasSource(voice))
            alSourcef(Play_Source(voice), AL_PITCH, Audio_VoiceEffectivePitch(voice));
        return;
    }
    cAudio_Sound* sound = Audio_GetSound(id);
    if (!sound)
        return;
    sound->pitch = pitch;
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        CNoise* voice = g_AudioVoices.data[i];
        if (Play_IsLive(voice) && voice->soundId == id)
            alSourcef(Play_Source(voice), AL_PITCH, Audio_VoiceEffectivePitch(voice));
    }
}

float Audio_SoundGetPitch(int32_t id)
{
    if (!Audio_IsOn())
        return 1.0f;
    if (Play_IsInstanceId(id)) {
        const CNoise* voice = Audio_FindVoice(id);
        return voice ? voice->pitch : 1.0f;
    }
    const cAudio_Sound* sound = Audio_GetSound(id);
    return sound ? sound->pitch : 1.0f;
}

void Audio_SetTrackPos(int32_t id, float seconds)
{
    if (!Audio_IsOn())
        return;
    if (Play_IsQueueId(id)) {
        Console_Printf("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    if (id < 0 || std::isnan(seconds))
        return;
    seconds = std::max(seconds, 0.0f);
    if (!Play_IsInstanceId(id)) {
        cAudio_Sound* sound = Audio_GetSound(id);
        // Moves no voice that is playing: it sets where later plays without an offset begin. For a
        // sound of 10 seconds, 12 is ignored, as is any position while the length is unknown,
        // since -1 is below it.
        if (sound && seconds < Audio_SoundLength(id))
            sound->defaultTrackPosition = seconds;
        return;
    }
    CNoise* voice = Audio_FindVoice(id);
    const cAudio_Sound* sound = voice ? Audio_GetSound(voice->soundId) : nullptr;
    if (!sound)
        return;
    // Past the end a voice does what its sound does: nothing.
    const float length = Audio_SoundLength(id);
    // Infinity needs its own test because an unknown length skips the comparison with the end.
    if (!std::isfinite(seconds) || (length > 0.0f && seconds >= length))
        return;
    if (Play_IsCompressed(sound)) {
        g_OggAudio.SeekStream(voice->sourceIndex, seconds);
        return;
    }
    // A source that is neither playing nor paused has no running position to move, so the call
    // ends without an AL error.
    if (!voice->active || !Play_IsPlayingOrPaused(Play_SourceState(voice)))
        return;
    alSourcef(Play_Source(voice), AL_SEC_OFFSET, seconds);
    Audio_CheckALError("Set track position failed");
}

float Audio_GetTrackPos(int32_t id)
{
    if (!Audio_IsOn())
        return 0.0f;
    CNoise* voice = nullptr;
    if (Play_IsInstanceId(id)) {
        voice = Audio_FindVoice(id);
    } else if (Play_IsQueueId(id)) {
        voice = Audio_QueueVoice(id);
    } else if (id >= 0) {
        const cAudio_Sound* sound = Audio_GetSound(id);
        // A sound id gives the default start position, not the place of a voice playing that
        // sound.
        return sound ? sound->defaultTrackPosition : 0.0f;
    }
    cAudio_Sound* sound = voice ? Audio_GetSound(voice->soundId) : nullptr;
    if (!sound)
        return 0.0f;
    if (Play_IsCompressed(sound))
        return Play_CompressedPosition(voice, sound);
    float offset = 0.0f;
    if (Play_HasSource(voice))
        alGetSourcef(Play_Source(voice), AL_SEC_OFFSET, &offset);
    // The source index is tested first; without a source the offset stays 0.
    return Play_WithinLength(voice, Audio_SoundLength(voice->soundId), offset);
}

float Audio_SoundLength(int32_t id)
{
    if (!Audio_IsOn())
        return -1.0f;
    if (Play_IsInstanceId(id)) {
        const CNoise* voice = Audio_FindVoice(id);
        // A voice that is gone becomes id -1, for which Audio_GetSound finds nothing, so the
        // result is -1.
        id = voice ? voice->soundId : -1;
    }
    cAudio_Sound* sound = Audio_GetSound(id);
    if (!sound)
        return -1.0f;
    // A length above 0 is taken as known. Otherwise it is worked out below, from the Ogg headers
    // or from the AL buffer, and tried again next time if that fails.
    if (sound->length > 0.0f)
        return sound->length;
    if (Play_IsCompressed(sound)) {
        Ogg_ResolveAndReadInfo(sound);
        return sound->length;
    }
    if (sound->alBuffer > 0)
        return Play_BufferLength(sound);
    return sound->length;
}

bool Audio_IsPlaying(int32_t id)
{
    if (!Audio_IsOn())
        return false;
    if (Play_IsInstanceId(id))
        return Audio_VoiceIsPlaying(Audio_FindVoice(id));
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        const CNoise* voice = g_AudioVoices.data[i];
        // One playing or paused voice is enough; the others of the sound may have ended.
        if (voice && voice->soundId == id && Audio_VoiceIsPlaying(voice))
            return true;
    }
    return false;
}

bool Audio_IsPaused(int32_t id)
{
    if (!Audio_IsOn())
        return false;
    bool paused = false;
    // Keeps an earlier true, so a sound with several voices is paused when at least one of them
    // is.
    Play_ForEachVoiceOf(
        id, [&paused](CNoise* voice) { paused = paused || (voice->active && Play_SourceState(voice) == AL_PAUSED); });
    return paused;
}

bool Audio_Exists(int32_t id)
{
    if (!Audio_IsOn())
        return false;
    if (id >= AUDIO_STREAM_BASE && id < AUDIO_INSTANCE_BASE) {
        const int64_t slot = int64_t(id) - AUDIO_STREAM_BASE;
        // The range test above keeps the slot from being negative, so the cast to unsigned cannot
        // turn it into a huge index.
        return uint64_t(slot) < g_AudioStreams.length && g_AudioStreams.data[slot];
    }
    if (Play_IsQueueId(id)) {
        const int64_t slot = int64_t(id) - AUDIO_QUEUE_BASE;
        return uint64_t(slot) < g_AudioQueues.length && g_AudioQueues.data[slot];
    }
    if (!Play_IsInstanceId(id))
        return Audio_AssetExists(id);
    const CNoise* voice = Audio_FindVoice(id);
    if (!voice)
        return false;
    const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
    // An instance exists only while it plays or is paused: an uncompressed voice that has run out
    // no longer counts, even before its record is reused.
    return sound && (Play_IsCompressed(sound) || Play_IsPlayingOrPaused(Play_SourceState(voice)));
}

int32_t Audio_GetType(int32_t id)
{
    if (!Audio_IsOn())
        return -1;
    const cAudio_Sound* sound = Audio_GetSound(id);
    if (!sound)
        return -1;
    // A compressed sound that is not streamed gives 0, the same as an uncompressed one.
    return sound->streamed ? 1 : 0;
}

void Audio_SetChannelCount(int64_t requested)
{
    if (!Audio_IsOn())
        return;
    // Held in 64 bits, so the addition below cannot overflow even from INT32_MAX; the cap then
    // brings the count within an int32.
    int64_t count = std::clamp<int64_t>(requested, 2, INT32_MAX);
    count += count % 4;
    if (count > AL_MAX_SOURCES) {
        Console_Printf("Audio channel count %lld is more than the %d sources the device can make\n",
                       static_cast<long long>(count), int(AL_MAX_SOURCES));
        count = AL_MAX_SOURCES;
    }
    // An unchanged count returns early, because the steps below cut off every sound that is
    // playing.
    if (count == g_AudioSourceCount)
        return;
    Console_Printf("Audio setting channel count to %d\n", int(count));
    // Kept for the fallback at the end, as the global is set to 0 before the new pool is made.
    const int32_t oldCount = g_AudioSourceCount;
    Audio_StopAll(true);
    // Comes after the voices are stopped and before the sources are deleted, since stream channels
    // hold source names from this pool.
    g_OggAudio.Shutdown();
    // Takes the buffers off first, so that none is still attached to a source when the pool is
    // deleted.
    for (int32_t i = 0; i < g_AudioSourceCount; ++i)
        alSourcei(g_AudioSources[i], AL_BUFFER, 0);
    alDeleteSources(g_AudioSourceCount, g_AudioSources);
    MemoryManager_Free(g_AudioSources);
    g_AudioSources = nullptr;
    g_AudioSourceCount = 0;
    // The voices' source indexes belong to the old pool. With the table empty, Audio_AllocVoice
    // numbers slots and sources from 0 again.
    g_AudioVoices.SetLength(0);
    // The old pool's sources are free again: a pool of its size can be made.
    if (!Audio_CreateSources(int32_t(count)))
        Audio_CreateSources(oldCount);
}
