/*
 * Converts a frame in three steps: make sure the converter fits it, size the output for the most
 * it may yield, convert. The converter is kept between calls, so samples it holds back from one
 * frame can come out with a later one. A frame of another layout, format or rate replaces it, and
 * what it still held is dropped.
 */
#include "host/video/ffmpeg/AudioResampler.h"

namespace host {

AudioResampler::~AudioResampler()
{
    swr_free(&m_context);
    av_channel_layout_uninit(&m_layout);
}

int32_t AudioResampler::Convert(const AVFrame* frame, std::vector<float>* samples)
{
    if (!Prepare(frame))
        return 0;
    const int capacity = swr_get_out_samples(m_context, frame->nb_samples);
    if (capacity <= 0)
        return 0;
    // Sized for the upper bound: a capacity of 1056 on 2 channels gives 2112 floats, of which 1024
    // made frames fill 2048. The caller must go by the returned count, not the vector's size.
    samples->resize(size_t(capacity) * size_t(m_channels));
    uint8_t* out = reinterpret_cast<uint8_t*>(samples->data());
    const int made = swr_convert(m_context, &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                 frame->nb_samples);
    return made > 0 ? made : 0;
}

// A layout that names no channels is the usual one of its channel count.
bool AudioResampler::Prepare(const AVFrame* frame)
{
    AVChannelLayout layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0)
        return false;
    if (m_context && frame->format == m_format && frame->sample_rate == m_rate &&
        av_channel_layout_compare(&layout, &m_layout) == 0) {
        av_channel_layout_uninit(&layout);
        return true;
    }
    swr_free(&m_context);
    av_channel_layout_uninit(&m_layout);
    // Takes over whatever the local layout owns, so the local must not be uninitialized after
    // this.
    m_layout = layout;
    m_format = frame->format;
    m_rate = frame->sample_rate;
    if (m_layout.nb_channels <= 0 || m_rate <= 0)
        return false;
    AVChannelLayout output;
    av_channel_layout_default(&output, m_channels);
    const int made = swr_alloc_set_opts2(&m_context, &output, AV_SAMPLE_FMT_FLT, m_frequency, &m_layout,
                                         AVSampleFormat(m_format), m_rate, 0, nullptr);
    if (made < 0 || swr_init(m_context) < 0) {
        swr_free(&m_context);
        return false;
    }
    return true;
}

}  // namespace host
