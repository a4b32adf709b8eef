// Audio output and capture devices. The backend is SDL2's audio, which reaches
// PulseAudio, PipeWire or ALSA, or whatever SDL_AUDIODRIVER names (a disk file
// for tests). A device calls back on a thread of its own from Start until Stop
// or its destruction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Interleaved frames of `channels` samples each.
struct AudioSpec {
    int32_t frequency;
    int32_t channels;
    int32_t bitsPerSample;
    bool isFloat;
    // Frames handed over per call.
    uint32_t periodFrames;
};

// Fills `frames` frames of the output's format; memory holds silence on entry.
using AudioOutputFill = void (*)(void* user, void* memory, uint32_t frames);
// Takes `frames` captured frames; silent when the device marks them as silence.
using AudioCapturePacket = void (*)(void* user, const void* data, uint32_t frames, int32_t channels,
                                    int32_t bitsPerSample, bool silent);

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    virtual const AudioSpec& Spec() const = 0;
    virtual void Start() = 0;
    // No call of the fill function runs once Stop has returned.
    virtual void Stop() = 0;

protected:
    AudioOutput() = default;
};

class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    virtual const AudioSpec& Spec() const = 0;
    virtual void Start() = 0;
    // No call of the packet function runs once Stop has returned.
    virtual void Stop() = 0;

protected:
    AudioCapture() = default;
};

// The default output, asked for 32-bit float samples at this rate and channel
// count. The device may choose its own rate, and its own channel count when
// allowChannelChange is set; the samples stay 32-bit float. Stopped until
// Start. Null when no output can be opened.
AudioOutput* OpenAudioOutput(int32_t frequency, int32_t channels, bool allowChannelChange, AudioOutputFill fill,
                             void* user);

// Opens the default output as OpenAudioOutput would, on a thread of its own,
// so that a slow probe of the sound system runs beside other work. The next
// OpenAudioOutput with the same request takes it, or its failure, once the
// thread has ended; a call with another request closes it and opens afresh.
// False when no thread could be made: the output is opened when asked for.
bool PrepareAudioOutput(int32_t frequency, int32_t channels, bool allowChannelChange);
// Closes a prepared output that nobody took.
void DropPreparedAudioOutput();

// The names of the capture devices, in the system's order.
std::vector<std::string> AudioCaptureDeviceNames();

// The named capture device, asked for 32-bit float samples at this rate and
// channel count; the device may choose its own rate and channel count.
// Stopped until Start. Null when it cannot be opened.
AudioCapture* OpenAudioCapture(const char* name, int32_t frequency, int32_t channels, AudioCapturePacket packet,
                               void* user);

}  // namespace host
