// The saved states' checksum: known values, and the block folding against a
// word-by-word computation.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "multiplayer/lib/Sync_Checksum.h"

namespace {

// The sums word by word, as 32-bit signed numbers that wrap.
uint32_t DirectChecksum(const std::vector<uint8_t>& bytes)
{
    int32_t s1 = 0xFFFF;
    int32_t s2 = 0xFFFF;
    const size_t words = bytes.size() / 2;
    for (size_t i = 0; i < words; ++i) {
        const int32_t word = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        s1 = int32_t(uint32_t(s1) + uint32_t(word));
        s2 = int32_t(uint32_t(s2) + uint32_t(s1));
        if ((i + 1) % 360 == 0 || i + 1 == words) {
            s1 = (s1 & 0xFFFF) + (s1 >> 16);
            s2 = (s2 & 0xFFFF) + (s2 >> 16);
        }
    }
    if (bytes.size() % 2) {
        s1 = int32_t(uint32_t(s1) + bytes.back());
        s2 = int32_t(uint32_t(s2) + uint32_t(s1));
    }
    const uint32_t high = uint32_t((s2 & 0xFFFF) + (s2 >> 16)) << 16;
    return high | uint32_t((s1 & 0xFFFF) + (s1 >> 16));
}

struct KnownChecksum {
    std::vector<uint8_t> bytes;
    uint32_t checksum;
};

TEST(SyncChecksum, KnownValues)
{
    const KnownChecksum cases[] = {
        {{'a', 'b', 'c'}, 0xC52562C4u},
        // Read as unsigned words this would be 0xFFFFFFFF.
        {{0xFF, 0xFF}, 0xFFFEFFFEu},
        {{}, 0xFFFFFFFFu},
    };
    for (const KnownChecksum& c : cases)
        EXPECT_EQ(Sync_Checksum(c.bytes.data(), int32_t(c.bytes.size())), c.checksum) << c.bytes.size() << " bytes";
}

// Around the block of 360 words and runs of sixteen and eight words, with the largest and
// the smallest words so that the sums wrap inside a block.
TEST(SyncChecksum, FoldsEveryBlockOf360Words)
{
    const uint8_t patterns[][2] = {{0xFF, 0x7F}, {0x00, 0x80}, {0x5A, 0xC3}};
    for (const auto& pattern : patterns) {
        for (size_t size : {20u, 31u, 32u, 50u, 718u, 719u, 720u, 721u, 722u, 746u, 1440u, 1441u, 4321u}) {
            std::vector<uint8_t> bytes(size);
            for (size_t i = 0; i < size; ++i)
                bytes[i] = pattern[i % 2] ^ uint8_t(i / 97);
            EXPECT_EQ(Sync_Checksum(bytes.data(), int32_t(size)), DirectChecksum(bytes)) << size << " bytes";
        }
    }
}

}  // namespace
