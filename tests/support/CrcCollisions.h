// Texts that share one CRC-32, as a peer crafts them from the checksum's
// linearity: each a different prefix and four bytes that bring the register
// (reflected, started at 0xFFFFFFFF, not inverted) to the first text's value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::string> CrcCollidingTexts(int count)
{
    uint32_t table[256];
    uint8_t byTopByte[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
        byTopByte[c >> 24] = uint8_t(i);
    }
    const auto run = [&table](uint32_t crc, const std::string& text) {
        for (const unsigned char b : text)
            crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
        return crc;
    };
    const uint32_t target = run(0xFFFFFFFFu, "collide");
    // The table entries the last four bytes must pick, found back from the
    // target: each entry's top byte is its own.
    uint8_t picks[4];
    for (uint32_t t = target, k = 4; k-- > 0; t = (t ^ table[picks[k]]) << 8)
        picks[k] = byTopByte[t >> 24];
    std::vector<std::string> texts = {"collide"};
    for (int i = 0; int(texts.size()) < count; ++i) {
        std::string text = "k" + std::to_string(i) + "_";
        uint32_t state = run(0xFFFFFFFFu, text);
        std::string tail;
        for (const uint8_t pick : picks) {
            tail += char(pick ^ (state & 0xFF));
            state = table[pick] ^ (state >> 8);
        }
        // The texts end at their first zero byte.
        if (tail.find('\0') == std::string::npos)
            texts.push_back(text + tail);
    }
    return texts;
}
