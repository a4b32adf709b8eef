/*
 * Holds the sound tables and turns ids into sounds, voices and names. The range an id falls in
 * picks its table: assets from 0, then buffer sounds, queues and streams, each from its own base,
 * and above them the voices' instance ids. Sounds are found by index, voices by a search through
 * g_AudioVoices for their instance or sound id. Audio_ResetTables empties the tables in a fixed
 * order and restarts the instance numbering.
 */
#include "Files/Sound/Audio_Main.h"

#include <cstring>

#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Listener.h"
#include "Files/Sound/Audio_Queue.h"
#include "Files/Sound/Audio_Record.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/ErrorPrint.h"

cOwningArrayDelete<cAudio_Sound*> g_AudioSounds;
cOwningArrayFree<char*> g_AudioSoundNames;
cOwningArrayDelete<cAudio_Sound*> g_AudioBufferSounds;
cOwningArrayDelete<cAudio_Sound*> g_AudioQueues;
cOwningArrayDelete<cAudio_Sound*> g_AudioStreams;
cOwningArrayDelete<CNoise*> g_AudioVoices;

uint32_t* g_AudioSources = nullptr;
int32_t g_AudioSourceCount = 0;
int32_t g_AudioVoiceLimit = 127;
int32_t g_AudioDefaultListenerMask = 1;
int32_t g_AudioFalloffModel = 0;
float g_AudioDefaultMaxDistance = 100000.0f;
bool g_AudioSoundOn = true;

namespace {

constexpr int32_t kMainFirstInstanceId = AUDIO_INSTANCE_BASE + 1;
int32_t g_MainNextInstanceId = kMainFirstInstanceId;

// The slot is 64-bit so that an id less its base can go below 0 without wrapping. Null means
// either outside the table or an empty slot.
cAudio_Sound* Main_Slot(cOwningArrayDelete<cAudio_Sound*>& table, int64_t slot)
{
    if (slot < 0 || uint64_t(slot) >= table.length)
        return nullptr;
    return table.data[slot];
}

bool Main_InTable(const cOwningArrayDelete<cAudio_Sound*>& table, int64_t slot)
{
    return slot >= 0 && uint64_t(slot) < table.length;
}

}  // namespace

bool Audio_IsOn()
{
    return g_AudioSoundOn && !g_CommandLine.noAudio;
}

int32_t Audio_NewInstanceId()
{
    return g_MainNextInstanceId++;
}

cAudio_Sound* Audio_GetSound(int32_t id)
{
    // Subtracts the bases in turn: 200003 is slot 3 of the queues. An id inside one of the first
    // three tables ends the search even when its slot is empty. A stream marked destroyed is
    // refused although it still has its slot.
    const int64_t at = id;
    if (Main_InTable(g_AudioSounds, at))
        return g_AudioSounds.data[at];
    if (Main_InTable(g_AudioBufferSounds, at - AUDIO_BUFFER_SOUND_BASE))
        return g_AudioBufferSounds.data[at - AUDIO_BUFFER_SOUND_BASE];
    if (Main_InTable(g_AudioQueues, at - AUDIO_QUEUE_BASE))
        return g_AudioQueues.data[at - AUDIO_QUEUE_BASE];
    cAudio_Sound* stream = Main_Slot(g_AudioStreams, at - AUDIO_STREAM_BASE);
    if (stream && !stream->destroyed)
        return stream;
    return nullptr;
}

CNoise* Audio_FindVoice(int32_t instanceId)
{
    // A voice with a stop countdown running counts as gone, so its instance id can no longer
    // change it.
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        CNoise* voice = g_AudioVoices.data[i];
        if (voice && voice->active && voice->stopCountdown == 0 && voice->instanceId == instanceId)
            return voice;
    }
    return nullptr;
}

CNoise* Audio_FindVoiceBySound(int32_t id)
{
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        CNoise* voice = g_AudioVoices.data[i];
        // Unlike Audio_FindVoice this does not ask for an active voice: an idle one that still
        // carries the sound id matches too.
        if (voice && voice->stopCountdown == 0 && voice->soundId == id)
            return voice;
    }
    return nullptr;
}

const char* Audio_GetName(int32_t id)
{
    if (!Audio_IsOn())
        return "<undefined>";
    if (id >= AUDIO_INSTANCE_BASE) {
        const CNoise* voice = Audio_FindVoice(id);
        if (!voice)
            return "<undefined>";
        // From here the voice's sound is looked up among the assets, so a voice of a queue or
        // stream gives "<undefined>".
        id = voice->soundId;
    }
    if (id < 0 || uint64_t(id) >= g_AudioSounds.length)
        return "<undefined>";
    return Audio_GetSoundName(id);
}

const char* Audio_GetSoundName(int32_t index)
{
    if (index < 0 || uint64_t(index) >= g_AudioSoundNames.length)
        return nullptr;
    return g_AudioSoundNames.data[index];
}

const char* Audio_SoundLabel(int32_t id)
{
    if (const char* name = Audio_GetSoundName(id))
        return name;
    const cAudio_Sound* sound = Audio_GetSound(id);
    return sound && sound->fileName ? sound->fileName : "<undefined>";
}

bool Audio_AssetExists(int32_t index)
{
    return !g_CommandLine.noAudio && Main_Slot(g_AudioSounds, index) != nullptr;
}

int32_t Audio_FindSoundByName(const char* name)
{
    int32_t found = -1;
    // Goes on after a match, so of two equal names the later slot wins. A null name skips the loop
    // and gives -1.
    for (uint64_t i = 0; name && i < g_AudioSoundNames.length; ++i) {
        if (g_AudioSoundNames.data[i] && strcmp(g_AudioSoundNames.data[i], name) == 0)
            found = int32_t(i);
    }
    return found;
}

uint32_t Audio_CheckALError(const char* tag)
{
    const uint32_t code = alGetError();
    if (code == AL_NO_ERROR)
        return code;
    if (tag)
        Console_Printf("OpenAL error: %d (%s)\n", int(code), tag);
    else
        Console_Printf("OpenAL error: %d\n", int(code));
    return code;
}

void Audio_ResetTables()
{
    // Voices go first: a voice points at its emitter and names its sound by id, and both are
    // cleared further down.
    g_AudioVoices.SetLength(0);
    Audio_ResetEmitters();
    Audio_FreeListener();
    Audio_FreeRecordings();
    g_AudioFalloffModel = 0;
    g_AudioDefaultListenerMask = 1;
    g_AudioStreams.SetLength(0);
    g_AudioQueues.SetLength(0);
    Audio_FreeQueuedSounds();
    g_AudioBufferSounds.SetLength(0);
    g_AudioSounds.SetLength(0);
    g_AudioSoundNames.SetLength(0);
    g_AudioVoiceLimit = 127;
    g_AudioSoundOn = true;
    // The next voice is 400001 again, so instance ids from before the reset must be dropped.
    g_MainNextInstanceId = kMainFirstInstanceId;
}
