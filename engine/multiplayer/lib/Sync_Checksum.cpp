#include "multiplayer/lib/Sync_Checksum.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__SSE2__)
uint32_t LaneSum(__m128i lanes)
{
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(lanes));
}
#endif

struct BlockSums {
    uint32_t words = 0;  // the sum of the words
    uint32_t indexed = 0;  // the sum of each word times its index in the block
};

#if defined(__x86_64__)
// Sixteen words at a time where the processor has the 256-bit multiply-add;
// returns how many words it summed.
[[gnu::target("avx2")]] int32_t SumSixteens(const uint8_t* p, int32_t count, BlockSums* sums)
{
    __m256i words = _mm256_setzero_si256();
    __m256i indexed = _mm256_setzero_si256();
    __m256i index = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i step = _mm256_set1_epi16(16);
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i sixteen = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2 * i));
        words = _mm256_add_epi32(words, _mm256_madd_epi16(sixteen, ones));
        indexed = _mm256_add_epi32(indexed, _mm256_madd_epi16(sixteen, index));
        index = _mm256_add_epi16(index, step);
    }
    sums->words += LaneSum(_mm_add_epi32(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
    sums->indexed += LaneSum(_mm_add_epi32(_mm256_castsi256_si128(indexed), _mm256_extracti128_si256(indexed, 1)));
    return i;
}

bool HasSixteens()
{
    return __builtin_cpu_supports("avx2");
}
#else
int32_t SumSixteens(const uint8_t*, int32_t, BlockSums*)
{
    return 0;
}

bool HasSixteens()
{
    return false;
}
#endif

// Both modulo 2^32. A block's indices fit in 16 bits and a pair of products
// in 32, so eight or sixteen words at a time go through the 16-bit
// multiply-add.
BlockSums SumBlock(const uint8_t* p, int32_t count, bool sixteens)
{
    BlockSums sums;
    int32_t i = sixteens ? SumSixteens(p, count, &sums) : 0;
#if defined(__SSE2__)
    __m128i words = _mm_setzero_si128();
    __m128i indexed = _mm_setzero_si128();
    __m128i index = _mm_add_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(int16_t(i)));
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i step = _mm_set1_epi16(8);
    for (; i + 8 <= count; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
        words = _mm_add_epi32(words, _mm_madd_epi16(eight, ones));
        indexed = _mm_add_epi32(indexed, _mm_madd_epi16(eight, index));
        index = _mm_add_epi16(index, step);
    }
    sums.words += LaneSum(words);
    sums.indexed += LaneSum(indexed);
#endif
    for (; i < count; ++i) {
        const uint32_t word = uint32_t(WordAt(p + 2 * i));
        sums.words += word;
        sums.indexed += word * uint32_t(i);
    }
    return sums;
}

}  // namespace

uint32_t Sync_Checksum(const uint8_t* data, int32_t size)
{
    uint32_t s1 = 0xFFFF;
    uint32_t s2 = 0xFFFF;
    int32_t words = size / 2;
    const uint8_t* p = data;
    const bool sixteens = HasSixteens();
    while (words > 0) {
        const int32_t block = words < kBlockWords ? words : kBlockWords;
        // Each word adds its value to s1 and s1 to s2: over a block, s2 gains
        // block times the s1 it started with plus each word times the number
        // of sums it takes part in (block minus its index), all modulo 2^32 as
        // the word-by-word sums would wrap.
        const BlockSums sums = SumBlock(p, block, sixteens);
        s2 += uint32_t(block) * s1 + uint32_t(block) * sums.words - sums.indexed;
        s1 += sums.words;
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
