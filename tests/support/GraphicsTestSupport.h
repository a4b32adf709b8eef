// Shared fixtures of the graphics tests: image files made with the real
// libraries, the vertices the batch holds and an offscreen device (Mesa's
// llvmpipe through EGL).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "tests/support/TestConsole.h"

namespace gfxtest {

namespace fs = std::filesystem;

constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

// A PNG file of the given layout; rows are packed as libpng writes them.
struct PNGLayout {
    int32_t width = 1;
    int32_t height = 1;
    int colourType = 6;
    int bitDepth = 8;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> palette;  // red, green, blue per entry
    std::vector<uint8_t> paletteAlpha;
    std::vector<uint16_t> transparentColour;  // grey, or red, green, blue
    bool interlaced = false;
};
std::vector<uint8_t> MakePNG(const PNGLayout& layout);
// A named PNG layout and the pixels it decodes to, rows from the top.
struct PNGCase {
    const char* name;
    PNGLayout layout;
    std::vector<uint32_t> expected;
};
// An 8-bit RGBA PNG of these pixels (red in the low byte).
std::vector<uint8_t> MakeRGBAPNG(int32_t width, int32_t height, const std::vector<uint32_t>& pixels);

// A GIF of one frame over a screen of the frame's size, unless a larger screen is given.
struct GIFLayout {
    int32_t width = 1;
    int32_t height = 1;
    std::vector<uint8_t> indexes;
    std::vector<uint8_t> colours;  // red, green, blue per entry; a power of two of them
    int transparentIndex = -1;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
};
std::vector<uint8_t> MakeGIF(const GIFLayout& layout);
// A "fioq" blob of these ops, and the "2zoq" blob that packs a "fioq" blob.
std::vector<uint8_t> Fioq(uint16_t width, uint16_t height, const std::vector<uint8_t>& ops);
std::vector<uint8_t> Pack(const std::vector<uint8_t>& fioq);
// A JPEG of one grey level; progressive, in several scans, when asked.
std::vector<uint8_t> MakeGreyJPEG(int32_t width, int32_t height, uint8_t level, bool progressive = false);

std::vector<uint32_t> Pixels(const uint8_t* bytes, int32_t width, int32_t height);

// The vertices the batch holds now.
template <typename Vertex>
std::vector<Vertex> BatchVertices()
{
    const auto* first = reinterpret_cast<const Vertex*>(g_VertexBatch.vertices);
    return std::vector<Vertex>(first, first + g_VertexBatch.count);
}

// Starts every test with an empty batch and the default draw state, and no device.
class BatchTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// An offscreen device of 32 x 32 in a frame; skipped where there is none.
class DeviceTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Every pixel of a surface, rows from the top.
    std::vector<uint32_t> SurfacePixels(int32_t id);

    TestConsole log{g_pDebugConsole};
};

std::vector<uint8_t> ReadBytes(const fs::path& path);

}  // namespace gfxtest
