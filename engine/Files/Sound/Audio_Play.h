// Playing sounds: the play request, the choice of a voice and everything
// that acts on sounds afterwards by sound id or by instance id.
#pragma once

#include <cstdint>

struct CEmitter;
struct CNoise;
struct cAudio_Sound;

enum AudioRequestKind : int32_t {
    AUDIO_REQUEST_PLAIN = 0,
    AUDIO_REQUEST_AT = 1,
    AUDIO_REQUEST_ON = 2,
};

struct AudioPlayRequest {
    int32_t kind = AUDIO_REQUEST_PLAIN;
    // x, y, z, falloff reference, falloff maximum, falloff factor.
    float position[6] = {};
    cAudio_Sound* sound = nullptr;
    int32_t soundId = -1;
    CEmitter* emitter = nullptr;
    int32_t emitterIndex = -1;
    float priority = 0.0f;
    bool loop = false;
    float gain = 1.0f;
    float startOffset = -1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
};

AudioPlayRequest Audio_MakeRequest(int32_t soundId, float priority, bool loop);
AudioPlayRequest Audio_MakeRequestAt(int32_t soundId, bool loop, float priority, const float position[6]);
AudioPlayRequest Audio_MakeRequestOn(int32_t emitterIndex, int32_t soundId, bool loop, float priority);

// The instance id, or -1 when the request is refused or finds no voice.
int32_t Audio_PlaySound(const AudioPlayRequest& request);
bool Audio_ValidateRequest(const AudioPlayRequest& request);
CNoise* Audio_AllocVoice(int32_t soundId, float priority);
void Audio_InitVoice(CNoise* voice, const AudioPlayRequest& request);
void Audio_ApplyVoiceSource(CNoise* voice, const AudioPlayRequest& request);
bool Audio_StartVoice(cAudio_Sound* sound, CNoise* voice);
// A streamed sound without a resolved path finds its file through the read
// sandbox and keeps the path when the file exists.
void Audio_ResolveStreamPath(cAudio_Sound* sound);

float Audio_VoiceEffectiveGain(const CNoise* voice);
float Audio_VoiceEffectivePitch(const CNoise* voice);
// Active, not stopping, its sound there, and streamed or its source playing or paused.
bool Audio_VoiceIsPlaying(const CNoise* voice);

void Audio_StopSound(int32_t id);
// Every voice, soft (the script's stop) or hard (the end of the game).
void Audio_StopAll(bool hard);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
void Audio_SoundSetGain(int32_t id, float gain, float milliseconds);
float Audio_SoundGetGain(int32_t id);
void Audio_GroupSetGain(int32_t group, float gain, float milliseconds);
void Audio_SoundSetPitch(int32_t id, float pitch);
float Audio_SoundGetPitch(int32_t id);
void Audio_SetTrackPos(int32_t id, float seconds);
float Audio_GetTrackPos(int32_t id);
float Audio_SoundLength(int32_t id);
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);
bool Audio_Exists(int32_t id);
int32_t Audio_GetType(int32_t id);
void Audio_SetChannelCount(int64_t requested);
