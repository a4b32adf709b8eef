// The sound manager's tables and globals, the numbering of sound ids and the
// lookups by id and by name.
#pragma once

#include <cstdint>

#include "Files/Platform/cArray.h"
#include "Files/Sound/Audio_Records.h"

inline constexpr int32_t AUDIO_BUFFER_SOUND_BASE = 100000;
inline constexpr int32_t AUDIO_QUEUE_BASE = 200000;
inline constexpr int32_t AUDIO_STREAM_BASE = 300000;
inline constexpr int32_t AUDIO_INSTANCE_BASE = 400000;

extern cOwningArrayDelete<cAudio_Sound*> g_AudioSounds;
extern cOwningArrayFree<char*> g_AudioSoundNames;
extern cOwningArrayDelete<cAudio_Sound*> g_AudioBufferSounds;
extern cOwningArrayDelete<cAudio_Sound*> g_AudioQueues;
extern cOwningArrayDelete<cAudio_Sound*> g_AudioStreams;
// Slot i plays on AL source i of the pool.
extern cOwningArrayDelete<CNoise*> g_AudioVoices;

extern uint32_t* g_AudioSources;
extern int32_t g_AudioSourceCount;
extern int32_t g_AudioVoiceLimit;
extern int32_t g_AudioDefaultListenerMask;
extern int32_t g_AudioFalloffModel;
extern float g_AudioDefaultMaxDistance;

// Sound is on for every game until "-noaudio" switches it off at start-up.
extern bool g_AudioSoundOn;

// False while "-noaudio" is given or sound is off: the audio routines then
// do nothing.
bool Audio_IsOn();

// The next voice's instance id: 400001 first, never reused in a run.
int32_t Audio_NewInstanceId();

cAudio_Sound* Audio_GetSound(int32_t id);
CNoise* Audio_FindVoice(int32_t instanceId);
CNoise* Audio_FindVoiceBySound(int32_t id);
// Null for an empty asset slot; "<undefined>" outside the assets or with sound off.
const char* Audio_GetName(int32_t id);
// Null outside the name table.
const char* Audio_GetSoundName(int32_t index);
// For messages: an asset's name, else the sound's file name.
const char* Audio_SoundLabel(int32_t id);
// True for a filled asset slot; false with "-noaudio".
bool Audio_AssetExists(int32_t index);
// The last asset of exactly that name, else -1.
int32_t Audio_FindSoundByName(const char* name);
// Reads and clears the AL error, logging it with the tag; returns the code.
uint32_t Audio_CheckALError(const char* tag);

// Empties every table and puts the globals back as they are at start.
void Audio_ResetTables();
