// Decoded audio frames to the output's interleaved 32-bit float samples at
// its rate and channel count. A stream may change its channel layout, sample
// format or rate from one frame to the next: a frame that differs from the
// one before gets a converter made for it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/video/ffmpeg/FfmpegLibrary.h"

namespace host {

class AudioResampler {
public:
    AudioResampler(int32_t channels, int32_t frequency) : m_channels(channels), m_frequency(frequency) { }
    ~AudioResampler();
    AudioResampler(const AudioResampler&) = delete;
    AudioResampler& operator=(const AudioResampler&) = delete;

    // The frame's samples in place of what samples held; the number of
    // output frames, 0 when the frame cannot be converted.
    int32_t Convert(const AVFrame* frame, std::vector<float>* samples);

private:
    bool Prepare(const AVFrame* frame);

    const int32_t m_channels;
    const int32_t m_frequency;
    SwrContext* m_context = nullptr;
    // What the converter was made for.
    AVChannelLayout m_layout{};
    int m_format = AV_SAMPLE_FMT_NONE;
    int m_rate = 0;
};

}  // namespace host
