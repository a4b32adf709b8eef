#include "video/Video_Convert.h"

namespace {

constexpr int32_t kH264Block = 16;

inline uint8_t Clamp(int32_t value)
{
    return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

// One pixel; the divisions round toward zero as the formula asks.
inline void Pixel(int32_t y, int32_t d, int32_t e, uint8_t* out)
{
    const int32_t c = 298 * (y - 16);
    out[0] = Clamp((c + 409 * e + 128) / 256);
    out[1] = Clamp((c - 100 * d - 208 * e + 128) / 256);
    out[2] = Clamp((c + 516 * d + 128) / 256);
    out[3] = 255;
}

}  // namespace

int32_t Video_FrameWidth(int32_t width, bool h264)
{
    if (!h264)
        return width;
    return (width + kH264Block - 1) / kH264Block * kH264Block;
}

void Video_ConvertYUY2(const uint8_t* sample, size_t length, int32_t width, int32_t height, int32_t stride,
                       uint8_t* rgba)
{
    const int32_t pairs = width / 2;
    for (int32_t row = 0; row < height; ++row) {
        const size_t start = size_t(row) * size_t(stride);
        for (int32_t pair = 0; pair < pairs; ++pair) {
            const size_t at = start + size_t(pair) * 4;
            if (at + 4 > length)
                return;
            const uint8_t* in = sample + at;
            const int32_t d = in[1] - 128;
            const int32_t e = in[3] - 128;
            Pixel(in[0], d, e, rgba);
            Pixel(in[2], d, e, rgba + 4);
            rgba += 8;
        }
    }
}
