// The mixer: turns the playing sources of the current context into one period
// of device output. A device's thread mixes a period with ALu_MixData, which
// reads the sources and never moves them, then moves them by the same frames
// with ALu_AdvanceSources. A play position is whole frames in the current
// buffer and a 14-bit fraction.
#pragma once

#include <atomic>
#include <cstdint>

#include "Files/Sound/DUVodiDO/AL_Records.h"

class ALCdevice_struct;

inline constexpr uint32_t kALuFractionBits = 14;
inline constexpr uint32_t kALuFractionOne = 1u << kALuFractionBits;
inline constexpr uint32_t kALuFractionMask = kALuFractionOne - 1;

// Microseconds of the last mix's end; 0 before the first mix. The sound
// manager's tick sets it to the current time while it is still 0.
extern std::atomic<int64_t> g_ALuLastMixTime;

// Mixes every playing source whose mask meets the device's into frames frames
// of the device's format at memory (16-bit or 32-bit float samples).
void ALu_MixData(ALCdevice_struct* device, void* memory, uint32_t frames, bool panning);
// Moves every playing source by the frames the last mix gave it.
void ALu_AdvanceSources(ALCdevice_struct* device, uint32_t frames);

// Fixed-point frames per output frame: pitch factor x pitch x buffer rate /
// device rate, in 1/16384 frame.
uint32_t ALu_SourceStep(const VXALSource* source, const VXALBuffer* buffer, const ALCdevice_struct* device);

// Fills out with frames frames of the source's channels, as floats, from its
// play position on; returns the frames made before the data ran out.
using ALuReader = uint32_t (*)(float* out, uint32_t frames, const VXALBuffer* buffer, const VXALSource* source,
                               const ALCdevice_struct* device);
uint32_t ALu_MixMono8(float* out, uint32_t frames, const VXALBuffer* buffer, const VXALSource* source,
                      const ALCdevice_struct* device);
uint32_t ALu_MixMono16(float* out, uint32_t frames, const VXALBuffer* buffer, const VXALSource* source,
                       const ALCdevice_struct* device);
uint32_t ALu_MixMonoFloat(float* out, uint32_t frames, const VXALBuffer* buffer, const VXALSource* source,
                          const ALCdevice_struct* device);
uint32_t ALu_MixStereo8(float* out, uint32_t frames, const VXALBuffer* buffer, const VXALSource* source,
                        const ALCdevice_struct* device);
uint32_t ALu_MixStereo16(float* out, uint32_t frames, const VXALBuffer* buffer, const VXALSource* source,
                         const ALCdevice_struct* device);
uint32_t ALu_MixStereoFloat(float* out, uint32_t frames, const VXALBuffer* buffer, const VXALSource* source,
                            const ALCdevice_struct* device);
// The reader for a buffer's channels and bytes per sample; null when none.
ALuReader ALu_FindReader(uint32_t channels, uint32_t bytes);

// How much of source channel j goes into output position k.
float ALu_ChannelMapGain(int32_t sourceChannels, int32_t outputChannels, int32_t j, int32_t k);
// Adds frames frames of the source area into output from its frame
// firstFrame on, ramping each position from its start gain to its end gain
// over rampLength frames (none below 1). A start gain whose ramp ran is left
// at the gain reached.
void ALu_MixToOutput(int32_t sourceChannels, const float* source, int32_t outputChannels, float* output,
                     float* startGains, const float* endGains, int32_t rampLength, int32_t firstFrame, int32_t frames);

// The buffer after this one in the source's own queue; null at its end.
inline VXALBuffer* ALu_QueueSuccessor(const VXALSource* source, const VXALBuffer* buffer)
{
    return buffer->queueOwner == source ? buffer->queueNext : nullptr;
}
