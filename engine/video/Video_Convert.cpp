#include "video/Video_Convert.h"

#include <algorithm>
#include <array>

namespace {

constexpr int32_t kH264Block = 16;

// Clamp of a shifted sum to 0 .. 255 by a table: the sums the formula can
// make lie between -70816 and 136882, shifted between -277 and 534.
constexpr int32_t kClampBias = 512;
constexpr int32_t kClampEntries = 3 * kClampBias;
constexpr auto kClampTable = [] {
    std::array<uint8_t, kClampEntries> table{};
    for (int32_t i = 0; i < kClampEntries; ++i)
        table[size_t(i)] = uint8_t(std::clamp(i - kClampBias, 0, 255));
    return table;
}();

inline uint8_t Clamp(int32_t shifted)
{
    return kClampTable[size_t(shifted + kClampBias)];
}

// One pixel. The formula's divisions round toward zero, which a shift
// matches wherever the clamp keeps the result: a negative sum gives 0 either way.
inline void Pixel(int32_t y, int32_t d, int32_t e, uint8_t* out)
{
    const int32_t c = 298 * (y - 16);
    out[0] = Clamp((c + 409 * e + 128) >> 8);
    out[1] = Clamp((c - 100 * d - 208 * e + 128) >> 8);
    out[2] = Clamp((c + 516 * d + 128) >> 8);
    out[3] = 255;
}

// Pixel pairs (Y0, U, Y1, V) one after the other.
void ConvertPairs(const uint8_t* in, size_t pairs, uint8_t* out)
{
    for (size_t pair = 0; pair < pairs; ++pair, in += 4, out += 8) {
        const int32_t d = in[1] - 128;
        const int32_t e = in[3] - 128;
        Pixel(in[0], d, e, out);
        Pixel(in[2], d, e, out + 4);
    }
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
    if (width <= 0 || stride < 0)
        return;
    const size_t pairs = size_t(width / 2);
    const bool odd = width % 2 != 0;
    const bool lastGroup = odd && size_t(stride) >= (pairs + 1) * 4;
    for (int32_t row = 0; row < height; ++row) {
        const size_t start = size_t(row) * size_t(stride);
        // The row's whole groups within the sample, so that the pixel loop has no test of its own.
        const size_t groups = start < length ? (length - start) / 4 : 0;
        const size_t whole = std::min(pairs, groups);
        ConvertPairs(sample + start, whole, rgba);
        if (whole < pairs)
            return;
        rgba += pairs * 8;
        if (!odd)
            continue;
        if (lastGroup) {
            if (groups == pairs)
                return;
            const uint8_t* group = sample + start + pairs * 4;
            Pixel(group[0], group[1] - 128, group[3] - 128, rgba);
        }
        rgba += 4;
    }
}
