// The records of the layer: the context, its sources and its buffers. The
// mixer and the spatialisation read them under the context's mutex "ALC".
#pragma once

#include <cstdint>
#include <unordered_map>

#include "Platform/Thread.h"

class ALCdevice_struct;
struct VXALSource;

// Output gains of one mixed period, one per output position, and the pitch
// factor of doppler (or 1 for a flat source).
struct ALuGains {
    float gains[9];
    float pitchFactor;
};

inline constexpr uint32_t kALBufferOwnsData = 1;

struct VXALBuffer {
    VXALBuffer* next;
    VXALBuffer* previous;
    // Place in a source's queue; a buffer is in at most one queue.
    VXALBuffer* queueNext;
    VXALBuffer* queuePrevious;
    VXALSource* queueOwner;
    const uint8_t* data;
    uint32_t size;
    uint32_t format;
    int32_t frequency;
    // Where play starts after AL_BUFFER, where a loop jumps back to and where
    // a queued successor starts.
    uint32_t startOffset;
    uint32_t frameSize;
    uint32_t frameCount;
    uint32_t flags;
    uint32_t name;
    char* debugName;
};

struct VXALSource {
    VXALSource* next;
    VXALSource* previous;
    VXALBuffer* queueHead;
    VXALBuffer* queueTail;
    int32_t buffersQueued;
    int32_t buffersProcessed;
    uint32_t mask;
    uint32_t name;
    uint32_t state;
    // Set by alSourcePlay, cleared by the first mix after it.
    bool started;
    bool flat;
    // The gains and pitch factor of the last mixed period.
    ALuGains lastGains;
    // Audio tick time at alSourcePlay, in microseconds.
    int64_t playTime;
    // Frames of this period the mixer gave the source; 0 for the whole period.
    int32_t framesToMix;
    float pitch;
    // The gain the last mix used, which AL_GAIN reads back.
    float appliedGain;
    float gain;
    float coneOuterGain;
    float minGain;
    float maxGain;
    float coneInnerAngle;
    float coneOuterAngle;
    float referenceDistance;
    float maxDistance;
    float rolloffFactor;
    float position[3];
    float velocity[3];
    float direction[3];
    bool sourceRelative;
    bool looping;
    uint32_t distanceModel;
    // Play position in the current buffer: whole frames and 14 bits of fraction.
    uint32_t positionInBuffer;
    uint32_t fraction;
    float dopplerFactor;
    VXALBuffer* currentBuffer;
    uint32_t sourceType;
    // Doppler (or flat) pitch factor of the current period.
    float pitchFactor;
};

struct VXALContext {
    ALCdevice_struct* device;
    uint32_t lastError;
    uint32_t distanceModel;
    float listenerPosition[3];
    float listenerVelocity[3];
    float listenerUp[3];
    float listenerAt[3];
    float listenerGain;
    float dopplerFactor;
    float dopplerVelocity;
    float speedOfSound;
    uint32_t playMask;
    // "ALC": taken by every entry point and by the mixer.
    Mutex lock;
    VXALSource* sourcesHead;
    VXALSource* sourcesTail;
    int32_t sourceCount;
    // The active sources by name: a lookup costs the same however many live.
    std::unordered_map<uint32_t, VXALSource*> sourcesByName;
    uint32_t nextSourceName;
    // Deleted sources, linked through next; they keep name and properties.
    VXALSource* freeSources;
    VXALBuffer* buffersHead;
    VXALBuffer* buffersTail;
    uint32_t nextBufferName;
    // The same buffers by name: a lookup costs the same however many there are.
    std::unordered_map<uint32_t, VXALBuffer*> buffersByName;
};
