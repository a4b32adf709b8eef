// A decoded picture repacked as the YUY2 frame the player converts: each row
// the picture's pixel pairs (Y0 U Y1 V; an odd last pixel has a group of its
// own), then black up to the frame's width (the pixel that shares an odd last
// pixel's group has black luma and that pixel's chroma). Rows lie a stride
// apart that leaves room for the converter, which writes whole blocks of
// pixels past the picture's width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/video/ffmpeg/FfmpegLibrary.h"

namespace host {

class Yuy2Picture {
public:
    Yuy2Picture() = default;
    ~Yuy2Picture();
    Yuy2Picture(const Yuy2Picture&) = delete;
    Yuy2Picture& operator=(const Yuy2Picture&) = delete;

    // The picture at width x height in rows of frameWidth pixels (not below
    // width). False, with no frame, when the memory has no room for it.
    bool Convert(const AVFrame* picture, int32_t width, int32_t height, int32_t frameWidth);

    // The last frame converted.
    const uint8_t* Bytes() const { return m_frame->data[0]; }
    size_t Length() const { return size_t(m_frame->linesize[0]) * size_t(m_frame->height); }
    int32_t Stride() const { return m_frame->linesize[0]; }

private:
    bool Prepare(int32_t frameWidth, int32_t height);
    void Blacken(size_t from, size_t to);

    AVFrame* m_frame = nullptr;
    SwsContext* m_scaler = nullptr;
};

}  // namespace host
