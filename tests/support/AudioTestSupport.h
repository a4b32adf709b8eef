// Sounds for tests in a few words: WAVE images and the sound records of
// writer-made games.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tools/gamedata/Chunks.h"

namespace audiotest {

// A RIFF/WAVE image of the given chunks (name and body each).
inline std::vector<uint8_t> Riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks)
{
    // The four size bytes after RIFF start as zero and are filled in at the end, when the total
    // length is known.
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& [name, body] : chunks) {
        out.insert(out.end(), name.begin(), name.end());
        // The size is copied in host byte order, which matches RIFF on little-endian machines. It
        // excludes the pad byte: a 3-byte body records 3 but takes up 4.
        const auto size = uint32_t(body.size());
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
        out.insert(out.end(), body.begin(), body.end());
        if (body.size() & 1)
            out.push_back(0);
    }
    // The RIFF size leaves out its own eight-byte header but counts the pad bytes.
    const auto riffSize = uint32_t(out.size() - 8);
    memcpy(out.data() + 4, &riffSize, 4);
    return out;
}

// Block align and byte rate are derived here: 16-bit mono at 22050 gives 2 and 44100.
inline std::vector<uint8_t> FormatChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    std::vector<uint8_t> body(16);
    const uint16_t align = uint16_t(channels * bits / 8);
    const uint32_t byteRate = rate * align;
    memcpy(body.data(), &tag, 2);
    memcpy(body.data() + 2, &channels, 2);
    memcpy(body.data() + 4, &rate, 4);
    memcpy(body.data() + 8, &byteRate, 4);
    memcpy(body.data() + 12, &align, 2);
    memcpy(body.data() + 14, &bits, 2);
    return body;
}

// A 16-bit mono WAVE of n samples counting up from 1.
inline std::vector<uint8_t> SmallWave(int n = 100, uint32_t rate = 22050)
{
    // The default 100 samples make 200 data bytes and a 244-byte image. Past 32767 the values no
    // longer fit in int16_t.
    std::vector<uint8_t> data(size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        const auto sample = int16_t(i + 1);
        memcpy(data.data() + 2 * i, &sample, 2);
    }
    return Riff({{"fmt ", FormatChunk(1, 1, rate, 16)}, {"data", data}});
}

// The file name is the sound's name plus ".wav", so pass the name without an extension.
inline lxdata::SoundDesc Sound(const std::string& name, int32_t kind, uint32_t audioIndex, int32_t group = 0)
{
    lxdata::SoundDesc sound;
    sound.name = name;
    sound.kind = kind;
    sound.fileName = name + ".wav";
    sound.group = group;
    sound.audioIndex = audioIndex;
    return sound;
}

}  // namespace audiotest
