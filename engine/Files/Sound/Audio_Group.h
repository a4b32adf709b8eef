// Audio groups: group 0 lives in the game data file and is always loaded;
// every other group keeps its sound data in "audiogroup%d.dat", loaded and
// unloaded on request, its sounds decoded on a thread of their own.
#pragma once

#include <cstdint>

#include "Platform/Thread.h"

struct cAudio_Sound;

enum AudioGroupState : int32_t {
    AUDIO_GROUP_UNLOADED = 0,
    AUDIO_GROUP_LOADING = 1,
    AUDIO_GROUP_LOADED = 2,
    AUDIO_GROUP_UNLOADING = 3,
};

struct AudioGroup {
    int32_t state = AUDIO_GROUP_UNLOADED;
    int32_t index = 0;
    int32_t soundCount = 0;
    int32_t soundsFilled = 0;
    int32_t soundsLoaded = 0;
    int32_t percentLoaded = 0;
    bool threadStarted = false;
    uint8_t* fileData = nullptr;
    uint32_t fileSize = 0;
    char* name = nullptr;
    // Made on the first load; its mutex guards the progress.
    Thread* thread = nullptr;
    Mutex* mutex = nullptr;
    cAudio_Sound** sounds = nullptr;
};

void AudioGroupSet_Create(int32_t count);
int32_t AudioGroupSet_Count();
AudioGroup* AudioGroupSet_Get(int32_t index);
void AudioGroupSet_SetName(AudioGroup* group, const char* name);
// "<undefined>" for an index without a record.
const char* AudioGroupSet_GetName(int32_t index);
// Fills each group's sound list from the sound table, in table order.
void AudioGroupSet_AssignSounds(cAudio_Sound* const* sounds, uint64_t count);
bool AudioGroupSet_IsLoaded(int32_t index);
int32_t AudioGroupSet_GetProgress(int32_t index);
bool AudioGroupSet_Load(int32_t index);
bool AudioGroupSet_Unload(int32_t index);
void AudioGroupSet_CountLoaded(AudioGroup* group);
// Once per sound-manager tick: finishes loads and unloads.
void AudioGroupSet_Update();
// Joins every load thread and frees every group.
void AudioGroupSet_Free();
