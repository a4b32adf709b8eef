// Small video files written at test time: FFV1 pictures (lossless, so every
// pixel is known) and PCM audio in a Matroska file.
#pragma once

#include <cstdint>
#include <string>

namespace videotest {

struct FixtureShape {
    int32_t width = 32;
    int32_t height = 16;
    int32_t fps = 10;
    int32_t frames = 20;
    // The first frame's number: the pictures start at firstFrame / fps seconds.
    int32_t firstFrame = 0;
    bool audio = true;
};

// The Y, U and V of the pixel pair at x / 2 of every row and frame.
struct PairColour {
    uint8_t y0, u, y1, v;
};
PairColour FixturePair(int32_t pair);

// False (after a test failure) when the file could not be written.
bool WriteVideoFixture(const std::string& path, const FixtureShape& shape);

}  // namespace videotest
