/*
 * Keeps the table of audio groups and takes each group from 1 up through unloaded, loading,
 * loaded, unloading and back. A request only starts a change, and AudioGroupSet_Update completes
 * it on a later tick. A load reads the group's file on the calling thread and points the sounds
 * into it, then a thread runs Audio_LoadGroupSounds and counts progress under the group's mutex.
 * AudioGroupSet_AssignSounds has to run before a load, because a group with no counted sounds is
 * refused.
 */
#include "Files/Sound/Audio_Group.h"

#include <cstdio>
#include <cstring>

#include "Files/Buffer/Buffer_Async.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Sound/Audio_Records.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/Sound_Load.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// The chunk's tag is at byte 8 and its size at byte 12, four bytes each, so its contents begin at
// 16.
constexpr uint32_t kGroupChunkAt = 16;

AudioGroup** g_GroupTable = nullptr;
int32_t g_GroupCount = 0;

const char* Group_StateName(int32_t state)
{
    static const char* const kNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};
    // Indexed without a test: the names follow the order of AudioGroupState, and a new state needs
    // its name here.
    return kNames[state];
}

void Group_SetState(AudioGroup* group, int32_t state)
{
    group->state = state;
    Console_Printf("Audio group %d -> %s\n", group->index, Group_StateName(state));
}

bool Group_Loadable(int32_t index)
{
    return index >= 1 && index < g_GroupCount && g_GroupTable[index];
}

int Group_LoadThreadMain(Thread* thread)
{
    Audio_LoadGroupSounds(static_cast<AudioGroup*>(thread->userData)->index);
    return 0;
}

// The group file's AUDO chunk: its tag and size, inside the file.
bool Group_CheckFile(const uint8_t* data, int32_t size)
{
    // The size test comes first, so a short file is turned away before its bytes 8 to 15 are read.
    if (size < int32_t(kGroupChunkAt) || memcmp(data + 8, "AUDO", 4) != 0)
        return false;
    uint32_t chunkSize;
    memcpy(&chunkSize, data + 12, 4);
    // The subtraction cannot wrap, as size is at least 16 here. A file of 116 bytes allows chunk
    // sizes from 1 to 100.
    return chunkSize != 0 && chunkSize <= uint32_t(size) - kGroupChunkAt;
}

void Group_StartLoadThread(AudioGroup* group)
{
    // Made once and kept for later loads. The mutex has to exist before the thread starts, since
    // AudioGroupSet_CountLoaded locks only if it finds one.
    if (!group->thread) {
        group->thread = new Thread();
        group->mutex = Mutex_Create(new Mutex(), "TermMutex");
    }
    group->threadStarted = Thread_Start(group->thread, Group_LoadThreadMain, group, "Audio group load thread", 1);
    if (group->threadStarted)
        return;
    Console_Printf("Unable to start the Audio group load thread; audio group %d is loaded now\n", group->index);
    // The caller waits while the sounds load here. The group stays in the loading state, so
    // Group_FinishLoad still completes it and posts the same event.
    Audio_LoadGroupSounds(group->index);
}

void Group_FinishLoad(AudioGroup* group)
{
    // Leaves a running load for a later tick instead of waiting for it.
    if (!group->thread || group->thread->running)
        return;
    Group_SetState(group, AUDIO_GROUP_LOADED);
    if (group->threadStarted)
        Thread_Join(group->thread);
    // Cleared after the join, so that Group_Delete does not join the same thread again.
    group->threadStarted = false;
    const int32_t map = DsMap_CreateFromPairs(2, "type", 0.0, "audiogroup_load", "group_id", double(group->index),
                                              nullptr);
    Async_PostMapEvent(map, ASYNC_EVENT_SAVE_LOAD);
}

// The sound loses its buffer and every pointer into the group's file, which
// is about to be freed; the next load points it there again.
void Group_ForgetSoundData(cAudio_Sound* sound)
{
    if (!sound)
        return;
    Audio_FreeSoundBuffer(sound);
    sound->audioData = nullptr;
    sound->compressedData = nullptr;
    sound->compressedSize = 0;
}

void Group_FinishUnload(AudioGroup* group)
{
    // Unloading is retried each tick until the group is idle, because a voice may still be reading
    // the file's memory.
    if (!Audio_GroupIsIdle(group->index))
        return;
    for (int32_t i = 0; i < group->soundCount; ++i)
        Group_ForgetSoundData(group->sounds[i]);
    MemoryManager_Free(group->fileData);
    group->fileData = nullptr;
    group->fileSize = 0;
    Group_SetState(group, AUDIO_GROUP_UNLOADED);
}

void Group_Delete(AudioGroup* group)
{
    // The join has to come first: the load thread uses the mutex, the file's data and the group
    // itself, all freed below. Only the list of sounds is freed, not the sounds in it.
    if (group->threadStarted)
        Thread_Join(group->thread);
    if (group->mutex)
        Mutex_Destroy(group->mutex);
    delete group->mutex;
    delete group->thread;
    MemoryManager_Free(group->fileData);
    MemoryManager_Free(group->name);
    MemoryManager_Free(group->sounds);
    delete group;
}

}  // namespace

void AudioGroupSet_Create(int32_t count)
{
    AudioGroupSet_Free();
    g_GroupTable = static_cast<AudioGroup**>(LX_ALLOC(sizeof(AudioGroup*) * uint64_t(count), true));
    g_GroupCount = count;
    for (int32_t i = 0; i < count; ++i) {
        g_GroupTable[i] = new AudioGroup();
        g_GroupTable[i]->index = i;
    }
}

int32_t AudioGroupSet_Count()
{
    return g_GroupCount;
}

AudioGroup* AudioGroupSet_Get(int32_t index)
{
    if (index < 0 || index >= g_GroupCount)
        return nullptr;
    return g_GroupTable[index];
}

void AudioGroupSet_SetName(AudioGroup* group, const char* name)
{
    if (!group)
        return;
    // The group owns a copy of its name. The old one is freed before the copy is made, so name
    // must not point at it.
    MemoryManager_Free(group->name);
    group->name = MemAlloc_StrDup(name);
}

const char* AudioGroupSet_GetName(int32_t index)
{
    const AudioGroup* group = AudioGroupSet_Get(index);
    if (!group)
        return "<undefined>";
    return group->name ? group->name : "";
}

// Counts the sounds of each group, makes lists of that size and then fills them. Sounds of groups
// 1, 0 and 1 give group 0 a list of one and group 1 a list of two, the first and third sounds.
// Counting adds to soundCount, so it expects groups fresh from AudioGroupSet_Create.
void AudioGroupSet_AssignSounds(cAudio_Sound* const* sounds, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i) {
        if (AudioGroup* group = sounds[i] ? AudioGroupSet_Get(sounds[i]->group) : nullptr)
            ++group->soundCount;
    }
    for (int32_t g = 0; g < g_GroupCount; ++g) {
        AudioGroup* group = g_GroupTable[g];
        if (!group->sounds && group->soundCount > 0)
            group->sounds = static_cast<cAudio_Sound**>(LX_ALLOC(sizeof(cAudio_Sound*) * group->soundCount, true));
        group->soundsFilled = 0;
    }
    for (uint64_t i = 0; i < count; ++i) {
        AudioGroup* group = sounds[i] ? AudioGroupSet_Get(sounds[i]->group) : nullptr;
        if (group && group->soundsFilled < group->soundCount)
            group->sounds[group->soundsFilled++] = sounds[i];
    }
}

bool AudioGroupSet_IsLoaded(int32_t index)
{
    const AudioGroup* group = AudioGroupSet_Get(index);
    return index == 0 || (group && group->state == AUDIO_GROUP_LOADED);
}

int32_t AudioGroupSet_GetProgress(int32_t index)
{
    AudioGroup* group = AudioGroupSet_Get(index);
    if (index == 0 || (group && group->state == AUDIO_GROUP_LOADED))
        return 100;
    if (!group || group->state != AUDIO_GROUP_LOADING || !group->thread)
        return 0;
    // The load thread writes the percentage under this mutex. It is made together with the thread,
    // so the thread test above also covers it.
    MutexGuard guard(group->mutex);
    return group->percentLoaded;
}

bool AudioGroupSet_Load(int32_t index)
{
    if (!Group_Loadable(index))
        return false;
    AudioGroup* group = g_GroupTable[index];
    // A group that is loading, loaded or unloading refuses the request, so its file data is not
    // replaced while in use.
    if (group->soundCount < 1 || group->state != AUDIO_GROUP_UNLOADED)
        return false;
    char path[128];
    snprintf(path, sizeof(path), "audiogroup%d.dat", index);
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadBundleFile(path, &size);
    if (!data) {
        Console_Printf("Failed to load %s\n", path);
        return false;
    }
    if (!Group_CheckFile(data, size)) {
        Console_Printf("Format error loading %s\n", path);
        MemoryManager_Free(data);
        return false;
    }
    // From here the group owns the data, and Group_FinishUnload or Group_Delete frees it. The
    // failures above leave the group unloaded.
    group->fileData = data;
    group->fileSize = uint32_t(size);
    Group_SetState(group, AUDIO_GROUP_LOADING);
    // Reset before the thread starts, which counts in these fields.
    group->soundsLoaded = 0;
    group->percentLoaded = 0;
    uint32_t chunkSize;
    memcpy(&chunkSize, data + 12, 4);
    // Has to come before the thread starts: Init_LoadSoundData skips a sound whose audioData is
    // still null.
    Audio_WAVsInFile(data + kGroupChunkAt, chunkSize, data, group->fileSize, index);
    Group_StartLoadThread(group);
    return true;
}

bool AudioGroupSet_Unload(int32_t index)
{
    if (!Group_Loadable(index) || g_GroupTable[index]->state != AUDIO_GROUP_LOADED)
        return false;
    Group_SetState(g_GroupTable[index], AUDIO_GROUP_UNLOADING);
    // Only stops the voices; the memory stays until AudioGroupSet_Update finds the group idle.
    Audio_StopGroupVoices(index);
    return true;
}

void AudioGroupSet_CountLoaded(AudioGroup* group)
{
    if (!group)
        return;
    const bool locked = group->mutex != nullptr;
    if (locked)
        Mutex_Lock(group->mutex);
    ++group->soundsLoaded;
    // Rounded down, so 3 of 8 sounds give 37, and 100 is reached only with the last one.
    group->percentLoaded = group->soundCount > 0 ? group->soundsLoaded * 100 / group->soundCount : 0;
    if (locked)
        Mutex_Unlock(group->mutex);
}

void AudioGroupSet_Update()
{
    for (int32_t i = 1; i < g_GroupCount; ++i) {
        AudioGroup* group = g_GroupTable[i];
        if (group->state == AUDIO_GROUP_UNLOADING)
            Group_FinishUnload(group);
        else if (group->state == AUDIO_GROUP_LOADING)
            Group_FinishLoad(group);
    }
}

void AudioGroupSet_Free()
{
    for (int32_t i = 0; i < g_GroupCount; ++i)
        Group_Delete(g_GroupTable[i]);
    MemoryManager_Free(g_GroupTable);
    g_GroupTable = nullptr;
    g_GroupCount = 0;
}
