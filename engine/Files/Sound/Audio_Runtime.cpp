/*
 * Makes and removes sounds at run time: Ogg files opened as streams, buffer sounds that play
 * straight from a script buffer's bytes, and sync groups run by the Ogg manager. Streams and
 * buffer sounds each have a table, and an id is the slot plus that table's base, so a lookup
 * subtracts the base and checks the range. Creation runs its checks before it takes a slot, and
 * the slot stays empty until a record is stored. Removal stops the sound's voices first, then
 * marks a stream destroyed or deletes a buffer sound at once.
 */
#include "Files/Sound/Audio_Runtime.h"

#include <algorithm>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Format.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kRuntimeStreamPathBytes = 2048;
constexpr int32_t kRuntimeBufferU8 = 1;
constexpr int32_t kRuntimeBufferS16 = 4;
constexpr int32_t kRuntimeMinRate = 1000;
constexpr int32_t kRuntimeMaxRate = 48000;
constexpr uint64_t kRuntimeBufferSoundGrowth = 16;

void Runtime_StopVoicesOf(int32_t id)
{
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        CNoise* voice = g_AudioVoices.data[i];
        if (voice && voice->soundId == id)
            Audio_StopVoice(voice, true);
    }
}

// The first empty slot, else the first of growth new ones; -1 when the table cannot grow.
int64_t Runtime_TakeSlot(cOwningArrayDelete<cAudio_Sound*>& table, uint64_t growth)
{
    // Freed slots are used again, so an id can later name a different sound.
    for (uint64_t i = 0; i < table.length; ++i) {
        if (!table.data[i])
            return int64_t(i);
    }
    // Saved before growing, as the old length is the index of the first new slot: a full table of
    // 16 with growth 16 becomes 32 long and gives slot 16.
    const uint64_t slot = table.length;
    return table.SetLength(table.length + growth) ? int64_t(slot) : -1;
}

uint32_t Runtime_Format(int32_t dataType, int32_t channels)
{
    // The argument is a kind, not a count: 1 is stereo, while 0 and 2 both give a mono format.
    // Data type 4 with channels 1 gives AL_FORMAT_STEREO16.
    const bool stereo = channels == 1;
    if (dataType == kRuntimeBufferU8)
        return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// The checks before anything is made; false (reported) on the first that fails.
bool Runtime_CheckBufferSound(IBuffer* buffer, int32_t bufferIndex, int32_t dataType, int32_t channels)
{
    if (dataType != kRuntimeBufferU8 && dataType != kRuntimeBufferS16) {
        Error_Print("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)");
        return false;
    }
    // Must come before the type and size checks, which read through the pointer.
    if (!buffer) {
        Console_Printf("audio_create_buffer_sound: Invalid buffer id: %d\n", int(bufferIndex));
        return false;
    }
    // The AL buffer keeps a pointer into these bytes, so they must not move while the sound
    // exists.
    if (buffer->type == BUFFER_GROW) {
        Console_Printf("audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n");
        return false;
    }
    if (buffer->size == 0) {
        Console_Printf("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", int(bufferIndex));
        return false;
    }
    if (channels < 0 || channels > 2) {
        Error_Print("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d");
        return false;
    }
    return true;
}

}  // namespace

int32_t Audio_CreateSyncGroup(bool loop)
{
    const int32_t group = g_OggAudio.CreateSyncGroup(loop);
    Audio_CheckALError("Audio_CreateSyncGroup");
    return group;
}

int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId)
{
    if (!Audio_IsOn())
        return -1;
    cAudio_Sound* sound = Audio_GetSound(soundId);
    if (!sound) {
        Console_Printf("Error: no sound exists for soundid %d\n", int(soundId));
        return -1;
    }
    // Group members are decoded by the Ogg manager, so a plain PCM sound cannot join.
    if (!sound->streamed && !sound->compressed) {
        Console_Printf("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!AudioGroupSet_IsLoaded(sound->group)) {
        const char* name = Audio_GetSoundName(soundId);
        Console_Printf("%s: Audio Group %d is not loaded\n", name ? name : "<undefined>", int(sound->group));
        return -1;
    }
    if (Ogg_IsRefused(sound)) {
        Console_Printf("Error: %s (%d) cannot be played\n", Audio_SoundLabel(soundId), int(soundId));
        return -1;
    }
    Audio_ResolveStreamPath(sound);
    // No voice is taken here, because a sync group mixes its members on a source of its own.
    return g_OggAudio.PlaySound(sound, nullptr, group);
}

int32_t Audio_CreateStream(const char* name)
{
    // Starts empty so that a null name fails the check below like a missing file.
    char path[kRuntimeStreamPathBytes] = "";
    // A file in the save area wins over one of the same name on the read path.
    if (name && LoadSave_SaveFileExists(name))
        LoadSave_ResolveWritePath(path, sizeof(path), name);
    else if (name)
        LoadSave_ResolveReadPath(path, sizeof(path), name);
    if (!path[0] || !LoadSave_FileExists(path)) {
        Console_Printf("audio_create_stream : could not file file '%s'\n", name ? name : "");
        return -1;
    }
    const int64_t slot = Runtime_TakeSlot(g_AudioStreams, 1);
    if (slot < 0)
        return -1;
    auto* stream = new cAudio_Sound();
    stream->alBuffer = 0;
    stream->channels = 1;
    stream->length = 0.0f;
    // Either flag sends the stops of this sound's voices to the Ogg manager.
    stream->streamed = true;
    stream->compressed = true;
    stream->fileName = MemAlloc_StrDup(path);
    // A second copy, not a shared pointer: the record's destructor frees both strings.
    stream->resolvedPath = MemAlloc_StrDup(path);
    g_AudioStreams.data[slot] = stream;
    return AUDIO_STREAM_BASE + int32_t(slot);
}

int32_t Audio_DestroyStream(int32_t id)
{
    if (id < AUDIO_STREAM_BASE || id >= AUDIO_INSTANCE_BASE) {
        Console_Printf("audio_destroy_stream : Invalid stream id: %d\n", int(id));
        return -1;
    }
    // The range check above keeps this difference from being negative, which the unsigned cast
    // would turn into a huge slot.
    const uint64_t slot = uint64_t(id - AUDIO_STREAM_BASE);
    if (slot >= g_AudioStreams.length || !g_AudioStreams.data[slot])
        return -1;
    Runtime_StopVoicesOf(id);
    // The record stays in its slot because a hard-stopped stream voice remains active until its
    // channel has ended, and its sound is still looked up by id until then.
    g_AudioStreams.data[slot]->destroyed = true;
    return 1;
}

int32_t Audio_CreateBufferSound(int32_t bufferIndex, int32_t dataType, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels)
{
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (!Runtime_CheckBufferSound(buffer, bufferIndex, dataType, channels))
        return -1;
    rate = std::max(rate, kRuntimeMinRate);
    offset = std::max(offset, 0);
    // The sum is made in 64 bits, so a large offset and length cannot wrap past the check. With
    // 100 bytes, offset 60 and length 50 need 110 and are refused.
    if (int64_t(buffer->size) < int64_t(offset) + length || length < 0) {
        Console_Printf("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
                       int(offset), int(length));
        return -1;
    }
    // A length of 0 means the rest of the buffer: size 1000 with offset 200 gives 800 bytes.
    if (length == 0)
        length = buffer->size - offset;
    // The capped rate is used for the AL buffer and for the length in seconds, so the two agree
    // even when a higher rate was asked for.
    const int32_t alRate = std::min(rate, kRuntimeMaxRate);
    const int64_t slot = Runtime_TakeSlot(g_AudioBufferSounds, kRuntimeBufferSoundGrowth);
    if (slot < 0)
        return -1;
    uint32_t name = 0;
    alGenBuffers(1, &name);
    if (Audio_CheckALError("Audio_CreateBufferSound(1)") != AL_NO_ERROR)
        return -1;
    auto* sound = new cAudio_Sound();
    // From here the record owns the AL name, so clearing the slot after a failed upload also
    // deletes the AL buffer through the destructor.
    sound->alBuffer = int32_t(name);
    g_AudioBufferSounds.data[slot] = sound;
    alBufferData(name, Runtime_Format(dataType, channels), buffer->data + offset, length, alRate);
    if (Audio_CheckALError("Audio_CreateBufferSound(2)") != AL_NO_ERROR) {
        g_AudioBufferSounds.ClearElement(uint64_t(slot));
        Console_Printf("audio_create_buffer_sound: can't create buffer from this data - please check the parameters");
        return -1;
    }
    sound->channels = channels == 1 ? 2 : 1;
    const int32_t bytesPerSample = dataType == kRuntimeBufferU8 ? 1 : 2;
    // Bytes to seconds: 96000 bytes of 16-bit stereo at 48000 Hz are 96000 / (2 * 2) / 48000 =
    // 0.5.
    sound->length = float(length) / float(sound->channels * bytesPerSample) / float(alRate);
    sound->sampleRate = alRate;
    sound->sourceBuffer = bufferIndex;
    // Counted after the last failing exit, so a refused sound leaves no hold behind. The hold
    // keeps the bytes alive while the AL buffer points at them.
    ++buffer->refCount;
    return AUDIO_BUFFER_SOUND_BASE + int32_t(slot);
}

int32_t Audio_FreeBufferSound(int32_t id)
{
    const int64_t slot = int64_t(id) - AUDIO_BUFFER_SOUND_BASE;
    if (slot < 0 || uint64_t(slot) >= g_AudioBufferSounds.length || !g_AudioBufferSounds.data[slot])
        return 0;
    // A hard stop releases these voices at once, which detaches the AL buffer from their sources
    // before it is deleted.
    Runtime_StopVoicesOf(id);
    // Read now, as the record is gone once the slot is cleared.
    const int32_t source = g_AudioBufferSounds.data[slot]->sourceBuffer;
    // The AL buffer plays from the buffer's bytes: it goes first, as the
    // buffer may go with this release.
    g_AudioBufferSounds.ClearElement(uint64_t(slot));
    if (Buffer_Get(source) && !Buffer_Release(source))
        Console_Printf("Decrementing buffer ref count to less than zero\n");
    return 1;
}

cAudio_Sound* Audio_TakeBufferSound(int32_t id)
{
    const int64_t slot = int64_t(id) - AUDIO_BUFFER_SOUND_BASE;
    if (slot < 0 || uint64_t(slot) >= g_AudioBufferSounds.length)
        return nullptr;
    cAudio_Sound* sound = g_AudioBufferSounds.data[slot];
    // Emptied by hand, since ClearElement would delete the record being handed over. Voices are
    // not stopped and the buffer's count is not dropped: both are left to the caller.
    g_AudioBufferSounds.data[slot] = nullptr;
    return sound;
}
