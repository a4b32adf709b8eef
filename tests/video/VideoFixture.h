// Small video files written at test time with FFmpeg's encoders, in a
// Matroska file: FFV1 pictures by default (lossless, so every pixel is known)
// and PCM audio, or other codecs, pixel formats, widths and audio layouts as
// real tools write them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace videotest {

// A stretch of the audio in one channel layout.
struct AudioRun {
    int32_t channels = 1;
    double seconds = 0;
};

struct FixtureShape {
    int32_t width = 32;
    int32_t height = 16;
    int32_t fps = 10;
    // No pictures: a file of audio alone.
    int32_t frames = 20;
    // The first frame's number: the pictures start at firstFrame / fps seconds.
    int32_t firstFrame = 0;
    bool audio = true;
    // The encoder of the pictures (by FFmpeg's name) and their pixel format.
    const char* videoCodec = "ffv1";
    const char* pixelFormat = "yuv422p";
    // Whether the file states its frame rate, as muxers do when they know
    // it; without it the pictures carry only their times.
    bool statesRate = false;
    // The audio's encoder and rate, and its runs one after the other from
    // the first picture's time, each of its own layout in the same stream;
    // without runs, one mono run as long as the pictures.
    const char* audioCodec = "pcm_s16le";
    int32_t sampleRate = 8000;
    std::vector<AudioRun> audioRuns = {};
};

// The Y, U and V of the pixel pair at x / 2 of every row and frame.
struct PairColour {
    uint8_t y0, u, y1, v;
};
PairColour FixturePair(int32_t pair);

// False (after a test failure) when the file could not be written.
bool WriteVideoFixture(const std::string& path, const FixtureShape& shape);
// The shape's pictures, each with mono PCM of its length written after it,
// in file order as written: the audio from the fourth picture on carries
// stamps an hour ahead (a break in its stamps), and the pictures follow.
bool WriteClipWithAnAudioStampAhead(const std::string& path, const FixtureShape& shape);

}  // namespace videotest
