// Adding a source's frames into the mix area: the channel map between source
// and output channels, and the gain ramps from one period's gains to the next.
#include <cmath>

#include "Files/Sound/DUVodiDO/ALu.h"

namespace {

// Adds interleaved source frames into interleaved output frames, one pair of source and output
// channel at a time. The pair's map factor scales the output's gain, then a ramp covers frames in
// which the gain changes and a constant pass covers frames in which it holds. Output is
// accumulated, so the caller clears the area before the first source.
constexpr float kMixToOutputRampEpsilon = 1.1920929e-7f;
constexpr float kMixToOutputSilent = 0.001f;

// output[n] += (gain + n x slope) x source[n] for count frames, four at a time.
void MixToOutput_Ramp(const float* source, int32_t sourceStride, float* output, int32_t outputStride, float gain,
                      float slope, int32_t count)
{
    int32_t n = 0;
    for (; n + 4 <= count; n += 4) {
        // Worked out afresh from n in each block, so rounding does not build up along the ramp.
        const float base = gain + float(n) * slope;
        output[(n + 0) * outputStride] += base * source[(n + 0) * sourceStride];
        output[(n + 1) * outputStride] += (base + slope) * source[(n + 1) * sourceStride];
        output[(n + 2) * outputStride] += (base + 2.0f * slope) * source[(n + 2) * sourceStride];
        output[(n + 3) * outputStride] += (base + 3.0f * slope) * source[(n + 3) * sourceStride];
    }
    for (; n < count; ++n)
        output[n * outputStride] += (gain + float(n) * slope) * source[n * sourceStride];
}

// output[n] += gain x source[n] for count frames, four at a time.
void MixToOutput_Constant(const float* source, int32_t sourceStride, float* output, int32_t outputStride, float gain,
                          int32_t count)
{
    int32_t n = 0;
    for (; n + 4 <= count; n += 4) {
        output[(n + 0) * outputStride] += gain * source[(n + 0) * sourceStride];
        output[(n + 1) * outputStride] += gain * source[(n + 1) * sourceStride];
        output[(n + 2) * outputStride] += gain * source[(n + 2) * sourceStride];
        output[(n + 3) * outputStride] += gain * source[(n + 3) * sourceStride];
    }
    for (; n < count; ++n)
        output[n * outputStride] += gain * source[n * sourceStride];
}

}  // namespace

// j is the source channel and k the output. Mono goes to every output in full because the
// per-output gains place it; stereo sends j 0 to even outputs and j 1 to odd ones, except that a
// single output, and outputs 2 and 3 of six or eight, take half of each side.
float ALu_ChannelMapGain(int32_t sourceChannels, int32_t outputChannels, int32_t j, int32_t k)
{
    if (sourceChannels == 1)
        return 1.0f;
    if (sourceChannels != 2)
        return 0.0f;
    switch (outputChannels) {
    case 1:
        return 0.5f;
    case 2:
        return j == k ? 1.0f : 0.0f;
    case 4:
        return k % 2 == j ? 1.0f : 0.0f;
    case 6:
    case 8:
        if (k == 2 || k == 3)
            return 0.5f;
        return k % 2 == j ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

void ALu_MixToOutput(int32_t sourceChannels, const float* source, int32_t outputChannels, float* output,
                     float* startGains, const float* endGains, int32_t rampLength, int32_t firstFrame, int32_t frames)
{
    output += int64_t(firstFrame) * outputChannels;
    for (int32_t j = 0; j < sourceChannels; ++j) {
        for (int32_t k = 0; k < outputChannels; ++k) {
            const float map = ALu_ChannelMapGain(sourceChannels, outputChannels, j, k);
            const float gain = map * startGains[k];
            // From 0.2 to 0.6 over 400 frames the slope is 0.001 a frame; a ramp length of 0 holds
            // the start gain.
            const float slope = rampLength < 1 ? 0.0f : (map * endGains[k] - gain) / float(rampLength);
            int32_t ramped = 0;
            if (std::fabs(slope) > kMixToOutputRampEpsilon) {
                ramped = frames < rampLength ? frames : rampLength;
                MixToOutput_Ramp(source + j, sourceChannels, output + k, outputChannels, gain, slope, ramped);
                startGains[k] = ramped == rampLength ? endGains[k] : gain + float(ramped) * slope;
            }
            // When Mix_Source ramps, the ramp is at least as long as the frames, so a ramped pair
            // has none left here; steady gains of 0.001 or less are skipped as silent.
            if (std::fabs(gain) > kMixToOutputSilent) {
                MixToOutput_Constant(source + j + ramped * sourceChannels, sourceChannels,
                                     output + k + ramped * outputChannels, outputChannels, gain, frames - ramped);
            }
        }
    }
}
