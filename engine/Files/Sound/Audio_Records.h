// The sound manager's records: one sound (an asset, buffer sound, play queue
// or stream) and one playing voice, bound for life to one AL source.
#pragma once

#include <cstdint>

struct CEmitter;
struct CNoise;

struct cAudio_Sound {
    cAudio_Sound() = default;
    ~cAudio_Sound();
    cAudio_Sound(const cAudio_Sound&) = delete;
    cAudio_Sound& operator=(const cAudio_Sound&) = delete;

    char* fileName = nullptr;
    float gain = 1.0f;
    float pitch = 1.0f;
    // An AUDO entry: a 32-bit byte count, then the bytes.
    uint8_t* audioData = nullptr;
    int32_t sourceBuffer = 0;
    uint32_t audioIndex = 0;
    int32_t alBuffer = -1;
    float fadeStartGain = 0.0f;
    float fadeTargetGain = 0.0f;
    int64_t fadeStartTime = 0;
    int64_t fadeEndTime = 0;
    bool streamed = false;
    bool compressed = false;
    bool decompressOnLoad = false;
    bool destroyed = false;
    // Its data cannot be played (an Ogg rate an AL buffer cannot carry): no
    // voice is made for it.
    bool refused = false;
    uint8_t* compressedData = nullptr;
    uint32_t compressedSize = 0;
    char* resolvedPath = nullptr;
    float length = 0.0f;
    int32_t sampleRate = 0;
    int32_t channels = 1;
    int64_t totalSamples = 0;
    float defaultTrackPosition = 0.0f;
    int32_t group = 0;
    int32_t queueFormat = 0;
    int32_t queueChannelKind = 0;
    // A play queue's voice, by its slot and instance id: audio_channel_num
    // deletes voices, and a stopped voice may be taken by another sound.
    int32_t queueVoiceSlot = -1;
    int32_t queueVoiceInstance = 0;
    bool isQueue = false;
};

struct CNoise {
    bool active = false;
    int32_t stopCountdown = 0;
    bool compressed = false;
    bool hardStopped = false;
    int32_t sourceIndex = -1;
    int32_t instanceId = 0;
    int32_t soundId = 0;
    float priority = 1.0f;
    bool loop = false;
    float gain = 1.0f;
    float startOffset = -1.0f;
    float pitch = 1.0f;
    int32_t listenerMask = 1;
    float fadeStartGain = 0.0f;
    float fadeTargetGain = 0.0f;
    int64_t fadeStartTime = 0;
    int64_t fadeEndTime = 0;
    CEmitter* emitter = nullptr;
};
