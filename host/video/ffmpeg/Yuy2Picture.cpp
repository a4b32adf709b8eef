#include "host/video/ffmpeg/Yuy2Picture.h"

namespace host {

namespace {

// Y in the even bytes of a row, U and V in the odd ones.
constexpr uint8_t kBlackLuma = 16;
constexpr uint8_t kBlackChroma = 128;

}  // namespace

Yuy2Picture::~Yuy2Picture()
{
    sws_freeContext(m_scaler);
    av_frame_free(&m_frame);
}

bool Yuy2Picture::Convert(const AVFrame* picture, int32_t width, int32_t height, int32_t frameWidth)
{
    m_scaler = sws_getCachedContext(m_scaler, picture->width, picture->height, AVPixelFormat(picture->format), width,
                                    height, AV_PIX_FMT_YUYV422, SWS_POINT | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!m_scaler || !Prepare(frameWidth, height))
        return false;
    uint8_t* planes[4] = {m_frame->data[0], nullptr, nullptr, nullptr};
    const int strides[4] = {m_frame->linesize[0], 0, 0, 0};
    if (sws_scale(m_scaler, picture->data, picture->linesize, 0, picture->height, planes, strides) <= 0)
        return false;
    if (frameWidth > width)
        Blacken(width);
    return true;
}

// FFmpeg's own allocation: rows aligned and padded for its converters.
bool Yuy2Picture::Prepare(int32_t frameWidth, int32_t height)
{
    if (m_frame && m_frame->width == frameWidth && m_frame->height == height)
        return true;
    av_frame_free(&m_frame);
    m_frame = av_frame_alloc();
    if (!m_frame)
        return false;
    m_frame->format = AV_PIX_FMT_YUYV422;
    m_frame->width = frameWidth;
    m_frame->height = height;
    if (av_frame_get_buffer(m_frame, 0) >= 0)
        return true;
    av_frame_free(&m_frame);
    return false;
}

// The columns past the picture, which the converter's last block may have
// written; an odd last pixel keeps its group's chroma.
void Yuy2Picture::Blacken(int32_t width)
{
    const size_t firstGroup = size_t(width + 1) / 2 * 4;
    const size_t rowBytes = size_t(m_frame->width) * 2;
    for (int32_t row = 0; row < m_frame->height; ++row) {
        uint8_t* bytes = m_frame->data[0] + size_t(row) * size_t(m_frame->linesize[0]);
        if (width % 2)
            bytes[size_t(width) * 2] = kBlackLuma;
        for (size_t i = firstGroup; i < rowBytes; i += 2) {
            bytes[i] = kBlackLuma;
            bytes[i + 1] = kBlackChroma;
        }
    }
}

}  // namespace host
