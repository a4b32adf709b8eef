// YUY2 to RGBA by the integer BT.601 formula, the short-sample rule and the
// H.264 frame width.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "video/Video_Convert.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

struct PairCase {
    uint8_t y0, u, y1, v;
    Rgb first, second;
};

// Worked by hand from the formula: C = Y - 16, D = U - 128, E = V - 128.
const PairCase kPairs[] = {
    {16, 128, 16, 128, {0, 0, 0}, {0, 0, 0}},
    {235, 128, 235, 128, {255, 255, 255}, {255, 255, 255}},
    {126, 128, 16, 128, {128, 128, 128}, {0, 0, 0}},
    {81, 90, 81, 240, {255, 0, 0}, {255, 0, 0}},
    {145, 54, 145, 34, {0, 255, 1}, {0, 255, 1}},
    {41, 240, 41, 110, {0, 0, 255}, {0, 0, 255}},
    {120, 10, 200, 250, {255, 68, 0}, {255, 161, 0}},
    {100, 150, 100, 100, {53, 112, 142}, {53, 112, 142}},
    // The extremes, where every channel's sum lies furthest outside 0 .. 255.
    {255, 255, 255, 255, {255, 125, 255}, {255, 125, 255}},
    {0, 0, 0, 0, {0, 135, 0}, {0, 135, 0}},
    {255, 0, 0, 255, {255, 225, 20}, {184, 0, 0}},
};

TEST(VideoConvert, PixelPairsFollowTheIntegerFormula)
{
    for (const PairCase& c : kPairs) {
        const uint8_t sample[4] = {c.y0, c.u, c.y1, c.v};
        uint8_t rgba[8] = {};
        Video_ConvertYUY2(sample, sizeof(sample), 2, 1, 4, rgba);
        const int y0 = c.y0;
        EXPECT_EQ((Rgb{rgba[0], rgba[1], rgba[2]}), c.first) << "Y " << y0;
        EXPECT_EQ((Rgb{rgba[4], rgba[5], rgba[6]}), c.second) << "Y " << y0;
        EXPECT_EQ(rgba[3], 255);
        EXPECT_EQ(rgba[7], 255);
    }
}

TEST(VideoConvert, RowsStartEveryStrideAndThePixelsFollowEachOther)
{
    // Two rows of one pair, each row followed by four bytes of padding.
    const uint8_t sample[16] = {235, 128, 235, 128, 1, 2, 3, 4, 16, 128, 16, 128, 9, 9, 9, 9};
    std::vector<uint8_t> rgba(16, 7);
    Video_ConvertYUY2(sample, sizeof(sample), 2, 2, 8, rgba.data());
    const std::vector<uint8_t> expected = {255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    EXPECT_EQ(rgba, expected);
}

TEST(VideoConvert, AShortSampleStopsAtItsLastWholeGroup)
{
    // 4 x 2 pixels want 16 bytes; 13 hold three whole groups.
    std::vector<uint8_t> sample(13, 0);
    for (size_t i = 0; i < sample.size(); i += 2) {
        sample[i] = 235;
        if (i + 1 < sample.size())
            sample[i + 1] = 128;
    }
    std::vector<uint8_t> rgba(4 * 2 * 4, 7);
    Video_ConvertYUY2(sample.data(), sample.size(), 4, 2, 8, rgba.data());
    for (size_t i = 0; i < 6 * 4; ++i)
        EXPECT_EQ(rgba[i], 255) << i;
    for (size_t i = 6 * 4; i < rgba.size(); ++i)
        EXPECT_EQ(rgba[i], 7) << i;
}

// Rows of an odd width keep their width: the last pixel takes its own
// group's Y0, U and V where the row holds that group.
TEST(VideoConvert, AnOddWidthsLastPixelComesFromAGroupOfItsOwn)
{
    // 3 x 2 pixels: a pair, then a last pixel whose Y1 is padding.
    const uint8_t sample[16] = {235, 128, 235, 128, 16, 128, 99, 128, 16, 128, 16, 128, 235, 128, 99, 128};
    std::vector<uint8_t> rgba(3 * 2 * 4, 7);
    Video_ConvertYUY2(sample, sizeof(sample), 3, 2, 8, rgba.data());
    const std::vector<uint8_t> expected = {255, 255, 255, 255, 255, 255, 255, 255, 0,   0,   0,   255,
                                           0,   0,   0,   255, 0,   0,   0,   255, 255, 255, 255, 255};
    EXPECT_EQ(rgba, expected);

    // Rows 6 bytes apart hold no group for it: the pixel is left as it was.
    const uint8_t tight[12] = {235, 128, 235, 128, 1, 2, 16, 128, 16, 128, 3, 4};
    std::vector<uint8_t> left(3 * 2 * 4, 7);
    Video_ConvertYUY2(tight, sizeof(tight), 3, 2, 6, left.data());
    const std::vector<uint8_t> kept = {255, 255, 255, 255, 255, 255, 255, 255, 7, 7, 7, 7,
                                       0,   0,   0,   255, 0,   0,   0,   255, 7, 7, 7, 7};
    EXPECT_EQ(left, kept);
}

TEST(VideoConvert, H264WidthsAreRoundedUpToSixteen)
{
    EXPECT_EQ(Video_FrameWidth(1366, true), 1376);
    EXPECT_EQ(Video_FrameWidth(1366, false), 1366);
    EXPECT_EQ(Video_FrameWidth(1920, true), 1920);
    EXPECT_EQ(Video_FrameWidth(1, true), 16);
}

}  // namespace
