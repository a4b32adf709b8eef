// Start-up of the sound manager, the loading of the sounds' data and shutdown.
#include <algorithm>
#include <cstring>

#include "Files/Sound/AL_WAV.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Tick.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/ALC.h"
#include "Files/Sound/DUVodiDO/ALCdevice_host.h"
#include "Files/Sound/DUVodiDO/AL_Startup.h"
#include "Files/Sound/Sound_Load.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kInitStreamThreads = 4;

void Init_LoadSoundData(cAudio_Sound* sound, int32_t group)
{
    // A sound's data is a 4-byte size followed by that many bytes. The sound's flags choose
    // between decompressing it into a buffer now, keeping it compressed in place, and loading it
    // as a WAV.
    if (!sound->audioData)
        return;
    // Without a group table each sound is put in group 0 and loaded, whatever group it named.
    if (AudioGroupSet_Count() == 0)
        sound->group = 0;
    else if (sound->group != group)
        return;
    uint32_t size;
    // Copied rather than read through a cast pointer, as the data need not be aligned for a
    // uint32_t.
    memcpy(&size, sound->audioData, 4);
    uint8_t* bytes = sound->audioData + 4;
    if (sound->streamed) {
        MemoryManager_Free(sound->resolvedPath);
        sound->resolvedPath = nullptr;
    }
    if (sound->decompressOnLoad) {
        sound->compressedData = bytes;
        sound->compressedSize = size;
        const uint32_t buffer = DecompressOgg(sound);
        // AL names no buffer with 0, but the sound uses -1 for none.
        sound->alBuffer = buffer ? int32_t(buffer) : -1;
        if (buffer)
            alBufferOwnData(buffer);
    } else if (sound->compressed) {
        // The sound points into the file's memory and gets no buffer here, so that memory has to
        // outlive its use.
        sound->compressedData = bytes;
        sound->compressedSize = size;
        Ogg_CheckRate(sound);
    } else if (!sound->streamed) {
        const uint32_t buffer = AL_LoadWAV(bytes, size);
        sound->alBuffer = buffer != 0 && alGetError() == AL_NO_ERROR ? int32_t(buffer) : -1;
    }
}

}  // namespace

int SoundHardware_Init()
{
    if (g_CommandLine.noAudio)
        return 0;
    AL_Startup();
    const uint32_t code = alGetError();
    // An error is only logged: start-up goes on and the result is 0 either way.
    if (code != AL_NO_ERROR)
        Console_Printf("AL Error : %08x(%d)\n", code, int(code));
    return 0;
}

void Audio_PrepareDevice()
{
    if (!g_CommandLine.noAudio && !ALC_PrepareOutput())
        Console_Printf("Unable to start the thread that prepares the audio output; it is opened when audio starts\n");
}

void Audio_Init()
{
    SoundHardware_Init();
    if (g_CommandLine.noAudio) {
        g_AudioSoundOn = false;
        return;
    }
    if (!g_AudioSoundOn)
        return;
    Audio_CreateListener();
    Audio_CreateSources(g_AudioVoiceLimit + 1);
    alDistanceModel(AL_INVERSE_DISTANCE);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    // The first three numbers are the direction faced, +z, and the last three are up, +y. AL's
    // default faces -z.
    const float orientation[6] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    Audio_CheckALError("Audio_Init");
}

bool Audio_CreateSources(int32_t count)
{
    // The layer makes all the sources or none; source names start at 1.
    auto* names = static_cast<uint32_t*>(LX_ALLOC(sizeof(uint32_t) * uint64_t(std::max(count, 1)), true));
    alGenSources(count, names);
    // The count is tested first, so names[count - 1] is not read before the array's start. As the
    // sources come all or none, the last name speaks for the rest.
    if (count < 1 || names[count - 1] == 0) {
        Console_Printf("Error creating audio sources %d\n", int(count));
        Audio_CheckALError("Audio_CreateSources");
        MemoryManager_Free(names);
        return false;
    }
    // The old pool's channels go first: they play on its sources.
    g_OggAudio.Shutdown();
    // The old sources are deleted only once the new ones exist, so a failed call leaves the
    // earlier pool in use.
    if (g_AudioSources)
        alDeleteSources(g_AudioSourceCount, g_AudioSources);
    MemoryManager_Free(g_AudioSources);
    g_AudioSources = names;
    g_AudioSourceCount = count;
    g_OggAudio.Init(kInitStreamThreads, count);
    g_AudioVoiceLimit = count;
    Audio_CheckALError("Audio_CreateSources");
    return true;
}

void Audio_Prepare()
{
    // Needs the complete sound table, since the groups' sound counts come from it. The loop below
    // then loads group 0 alone, unless there are no groups.
    AudioGroupSet_AssignSounds(g_AudioSounds.data, g_AudioSounds.length);
    for (uint64_t i = 0; i < g_AudioSounds.length; ++i) {
        if (cAudio_Sound* sound = g_AudioSounds.data[i])
            Init_LoadSoundData(sound, 0);
    }
}

// Runs on the group's load thread, or on the caller's if that could not start. A sound without
// data is counted too, so the count reaches the group's soundCount and the progress 100.
void Audio_LoadGroupSounds(int32_t group)
{
    AudioGroup* record = AudioGroupSet_Get(group);
    for (uint64_t i = 0; i < g_AudioSounds.length; ++i) {
        cAudio_Sound* sound = g_AudioSounds.data[i];
        if (!sound || sound->group != group)
            continue;
        Init_LoadSoundData(sound, group);
        AudioGroupSet_CountLoaded(record);
    }
}

void Audio_Shutdown()
{
    ALC_DropPreparedOutput();
    g_OggAudio.Shutdown();
    // Joins the load threads, which walk the sound table and make AL buffers, so it has to come
    // before the context and the tables go.
    AudioGroupSet_Free();
    if (ALCdevice_struct* device = AL_GetDevice())
        alcCloseDevice(device);
    // The context takes every source and buffer with it. It goes before the
    // sounds: a sound's buffer still on a voice's source cannot be deleted,
    // and the refusal would stay in the error word for the next device open.
    if (VXALContext* context = AL_GetContext()) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    Audio_ResetTables();
    // Frees only the array of names; the sources themselves went with the context.
    MemoryManager_Free(g_AudioSources);
    g_AudioSources = nullptr;
    g_AudioSourceCount = 0;
}
