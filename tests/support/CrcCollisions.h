// Keys that share one CRC-32, as a peer crafts them from the checksum's
// linearity: four bytes chosen after any prefix bring the register
// (reflected, started at 0xFFFFFFFF, not inverted) to any value.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct CrcForge {
    uint32_t table[256];
    uint8_t byTopByte[256];

    CrcForge()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
            byTopByte[c >> 24] = uint8_t(i);
        }
    }

    uint32_t Run(uint32_t crc, const void* data, size_t size) const
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
        return crc;
    }

    // The four bytes that take the register from state to target: the table
    // entries they must pick are found back from the target, each entry's top
    // byte being its own.
    std::array<uint8_t, 4> Tail(uint32_t state, uint32_t target) const
    {
        uint8_t picks[4];
        for (uint32_t t = target, k = 4; k-- > 0; t = (t ^ table[picks[k]]) << 8)
            picks[k] = byTopByte[t >> 24];
        std::array<uint8_t, 4> tail;
        for (int k = 0; k < 4; ++k) {
            tail[size_t(k)] = uint8_t(picks[k] ^ (state & 0xFF));
            state = table[picks[k]] ^ (state >> 8);
        }
        return tail;
    }
};

// Texts of the CRC-32 of "collide": each a different prefix and its four bytes.
inline std::vector<std::string> CrcCollidingTexts(int count)
{
    const CrcForge forge;
    const uint32_t target = forge.Run(0xFFFFFFFFu, "collide", 7);
    std::vector<std::string> texts = {"collide"};
    for (int i = 0; int(texts.size()) < count; ++i) {
        const std::string text = "k" + std::to_string(i) + "_";
        const std::array<uint8_t, 4> tail = forge.Tail(forge.Run(0xFFFFFFFFu, text.data(), text.size()), target);
        // The texts end at their first zero byte.
        if (std::find(tail.begin(), tail.end(), 0) == tail.end())
            texts.push_back(text + std::string(tail.begin(), tail.end()));
    }
    return texts;
}
