#include "multiplayer/lib/Sync_Checksum.h"

namespace {

constexpr int32_t kBlockWords = 360;

// The sums are 32-bit and signed: they wrap as 32-bit numbers and fold with a
// sign-propagating shift.
uint32_t Fold(uint32_t sum)
{
    return (sum & 0xFFFF) + uint32_t(int32_t(sum) >> 16);
}

int32_t WordAt(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

}  // namespace

uint32_t Sync_Checksum(const uint8_t* data, int32_t size)
{
    uint32_t s1 = 0xFFFF;
    uint32_t s2 = 0xFFFF;
    int32_t words = size / 2;
    const uint8_t* p = data;
    while (words > 0) {
        const int32_t block = words < kBlockWords ? words : kBlockWords;
        // Each word adds its value to s1 and s1 to s2: over a block, s2 gains
        // block times the s1 it started with plus each word weighted by the
        // number of sums it takes part in, all modulo 2^32 as the word-by-word
        // sums would wrap.
        uint32_t sum = 0;
        uint32_t weighted = 0;
        for (int32_t i = 0; i < block; ++i) {
            const uint32_t word = uint32_t(WordAt(p + 2 * i));
            sum += word;
            weighted += word * uint32_t(block - i);
        }
        s2 += uint32_t(block) * s1 + weighted;
        s1 += sum;
        s1 = Fold(s1);
        s2 = Fold(s2);
        p += 2 * block;
        words -= block;
    }
    if (size & 1) {
        s1 += *p;
        s2 += s1;
    }
    return (Fold(s2) << 16) | Fold(s1);
}
