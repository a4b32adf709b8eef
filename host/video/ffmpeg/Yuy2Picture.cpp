#include "host/video/ffmpeg/Yuy2Picture.h"

namespace host {

namespace {

// Y in the even bytes of a row, U and V in the odd ones.
constexpr uint8_t kBlackLuma = 16;
constexpr uint8_t kBlackChroma = 128;

// The repacking of pictures whose chroma already comes in pairs writes an
// odd width's last pixel only with a whole pair: such a picture of the
// frame's size whose rows have room for one more column is converted one
// column wider (its chroma holds that column already). The extra pixel is
// never shown.
int32_t ConvertedWidth(const AVFrame* picture, int32_t width, int32_t height)
{
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(AVPixelFormat(picture->format));
    if (width % 2 == 0 || picture->width != width || picture->height != height || !layout ||
        layout->log2_chroma_w != 1 || (layout->flags & AV_PIX_FMT_FLAG_RGB))
        return width;
    int wider[4] = {};
    if (av_image_fill_linesizes(wider, AVPixelFormat(picture->format), width + 1) < 0)
        return width;
    for (int plane = 0; plane < 4 && picture->data[plane]; ++plane) {
        if (picture->linesize[plane] < wider[plane])
            return width;
    }
    return width + 1;
}

}  // namespace

Yuy2Picture::~Yuy2Picture()
{
    sws_freeContext(m_scaler);
    av_frame_free(&m_frame);
}

bool Yuy2Picture::Convert(const AVFrame* picture, int32_t width, int32_t height, int32_t frameWidth)
{
    const int32_t converted = ConvertedWidth(picture, width, height);
    const int32_t source = converted > width ? converted : picture->width;
    m_scaler = sws_getCachedContext(m_scaler, source, picture->height, AVPixelFormat(picture->format), converted,
                                    height, AV_PIX_FMT_YUYV422, SWS_POINT | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!m_scaler || !Prepare(frameWidth, height))
        return false;
    uint8_t* planes[4] = {m_frame->data[0], nullptr, nullptr, nullptr};
    const int strides[4] = {m_frame->linesize[0], 0, 0, 0};
    if (sws_scale(m_scaler, picture->data, picture->linesize, 0, picture->height, planes, strides) <= 0)
        return false;
    // The columns past the picture, which the converter's last block may
    // have written; an odd last pixel keeps its pair's chroma.
    if (frameWidth > width) {
        Blacken(size_t(width + 1) / 2 * 4, size_t(frameWidth) * 2);
        if (width % 2)
            Blacken(size_t(width) * 2, size_t(width) * 2 + 1);
    }
    return true;
}

// FFmpeg's own allocation: rows aligned and padded for its converters. What
// a converter leaves unwritten shows black.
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
    if (av_frame_get_buffer(m_frame, 0) < 0) {
        av_frame_free(&m_frame);
        return false;
    }
    Blacken(0, size_t(m_frame->linesize[0]));
    return true;
}

// Bytes [from, to) of every row.
void Yuy2Picture::Blacken(size_t from, size_t to)
{
    for (int32_t row = 0; row < m_frame->height; ++row) {
        uint8_t* bytes = m_frame->data[0] + size_t(row) * size_t(m_frame->linesize[0]);
        for (size_t i = from; i < to; ++i)
            bytes[i] = i % 2 ? kBlackChroma : kBlackLuma;
    }
}

}  // namespace host
