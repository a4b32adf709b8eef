// What a capture device does with each packet of input: 16-bit mono samples
// at 16000 Hz into its ring buffer, zeros while capturing is off.
#pragma once

#include <atomic>
#include <cstdint>

#include "Platform/RingBuffer.h"

inline constexpr int32_t kALCaptureRate = 16000;
// Frames of the widest layout one conversion holds, and samples it makes.
inline constexpr uint32_t kALCaptureScratchFrames = 2048;

struct ALCcaptureState {
    RingBuffer ring;
    // The input's rate, set when the device opens.
    int32_t rate;
    std::atomic<bool> capturing;
    // One piece of a packet as it came, up to 2048 stereo float frames.
    alignas(float) uint8_t input[kALCaptureScratchFrames * 2 * sizeof(float)];
    int16_t converted[kALCaptureScratchFrames];
};

// Converts a packet of mono 16-bit, mono float or stereo float frames, in
// pieces that fit the scratch areas, and writes the samples to the ring
// buffer; what does not fit there is dropped. Other layouts are logged and
// give nothing.
void ALCcapture_Packet(ALCcaptureState* state, const void* data, uint32_t frames, int32_t channels, int32_t bits,
                       bool silent);
