// The base of every output and capture device: its output format, its
// speaker set-up and the operations each kind of device fills in. The base
// itself does nothing in any of them; tests mix into it on memory.
#pragma once

#include <cstdint>

#include "Files/Sound/DUVodiDO/AL_Format.h"

// Channel ids of the speaker set-up.
inline constexpr int32_t kALChannelFrontLeft = 0;
inline constexpr int32_t kALChannelFrontRight = 1;
inline constexpr int32_t kALChannelFrontCenter = 2;
inline constexpr int32_t kALChannelLowFrequency = 3;
inline constexpr int32_t kALChannelBackLeft = 4;
inline constexpr int32_t kALChannelBackRight = 5;
inline constexpr int32_t kALChannelBackCenter = 6;
inline constexpr int32_t kALChannelSideLeft = 7;
inline constexpr int32_t kALChannelSideRight = 8;
inline constexpr int32_t kALChannelCount = 9;
inline constexpr int32_t kALPanningRows = 512;

class ALCdevice_struct {
public:
    ALCdevice_struct() = default;
    virtual ~ALCdevice_struct() = default;
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

    // A failing step stores its code in the AL error word.
    virtual void OpenOutput(const char*) { }
    virtual void StopOutput() { }
    virtual void StartOutput() { }
    virtual void StartMixingThread() { }
    virtual void StopMixingThread() { }
    // Mixes on the calling thread what a device whose thread could not be
    // made owes by now; nothing for one whose thread runs.
    virtual void Poll() { }
    virtual void OpenCapture(int32_t, int32_t) { }
    virtual void CloseCapture() { }
    virtual void StartCapture() { }
    virtual void StopCapture() { }
    // Copies count 16-bit samples out.
    virtual void CaptureSamples(void*, int32_t) { }
    virtual int32_t AvailableSamples() { return 0; }

    uint32_t format = AL_FORMAT_STEREO16;
    int32_t frequency = 48000;
    // Frames per update of the silent device, per callback of the host's.
    uint32_t updateSize = 1600;
    uint32_t updateCount = 1;
    // A source is mixed when its mask and this share a bit.
    uint32_t mask = 1;
    // Set from the format by the panning set-up.
    int32_t outputChannels = 2;
    int32_t channelIds[kALChannelCount] = {};
    float panningTable[kALPanningRows][kALChannelCount] = {};
};
