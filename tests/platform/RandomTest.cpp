/*
 * Checks the random generator by comparing it with a second implementation and by saving and
 * restoring its state around draws. The generator is one global state, so a test sets a seed or
 * restores a record before it relies on particular draws. Range and real-number results are then
 * tied back to the raw output drawn from the same saved state.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "Files/Base/Random.h"

namespace {

// The generator as the WELL paper writes it, with its own seeding, to check against.
struct ReferenceWell512 {
    uint32_t v[16];
    unsigned i = 0;

    explicit ReferenceWell512(uint32_t seed)
    {
        uint64_t x = seed;
        for (uint32_t& word : v) {
            // The product is cut to 32 bits and its upper half is both the word and the next x, so
            // a word never exceeds 16 bits. Seed 0 gives 2531011 >> 16 = 38 as the first word.
            x = ((x * 214013 + 2531011) & 0xFFFFFFFFu) >> 16;
            word = uint32_t(x);
        }
    }

    static uint32_t Mat0Pos(int t, uint32_t x) { return x ^ (x >> t); }
    static uint32_t Mat0Neg(int t, uint32_t x) { return x ^ (x << t); }

    uint32_t Next()
    {
        // Adding 15 modulo 16 means one slot back. This word is read now because its slot is
        // overwritten below.
        const uint32_t z0 = v[(i + 15) & 15];
        const uint32_t z1 = Mat0Neg(16, v[i]) ^ Mat0Neg(15, v[(i + 13) & 15]);
        const uint32_t z2 = Mat0Pos(11, v[(i + 9) & 15]);
        const uint32_t newV1 = z1 ^ z2;
        v[i] = newV1;
        v[(i + 15) & 15] = Mat0Neg(2, z0) ^ Mat0Neg(18, z1) ^ (z2 << 28) ^ (newV1 ^ ((newV1 << 5) & 0xDA442D24u));
        // The index walks backwards, 0 to 15 to 14, so the returned word is the one just written.
        i = (i + 15) & 15;
        return v[i];
    }
};

// Taken during static initialisation, before any test has drawn a number.
RandomState CaptureInitialState()
{
    RandomState state;
    Random_SaveState(&state);
    return state;
}
const RandomState g_InitialState = CaptureInitialState();

TEST(Random, StartsAsIfSeededWithZero)
{
    RandomState seeded;
    Random_SetSeed(0);
    Random_SaveState(&seeded);
    EXPECT_EQ(memcmp(&g_InitialState, &seeded, sizeof(RandomState)), 0);
}

TEST(Random, SequencesMatchTheReference)
{
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Random_SetSeed(seed), seed);
        ReferenceWell512 reference(seed);
        for (int n = 0; n < 1000; ++n)
            ASSERT_EQ(Random_Next(), reference.Next()) << "seed " << seed << " draw " << n;
    }
}

TEST(Random, ReseedingRestartsTheSequence)
{
    Random_SetSeed(0);
    uint32_t first[8];
    for (uint32_t& value : first)
        value = Random_Next();
    Random_SetSeed(0);
    for (uint32_t value : first)
        EXPECT_EQ(Random_Next(), value);
}

TEST(Random, SavedRecordHoldsWordsIndexAndSeed)
{
    Random_SetSeed(7);
    Random_Next();
    RandomState state;
    Random_SaveState(&state);
    EXPECT_EQ(state.seed, 7u);
    // One draw moves the index from 0 to 15 and rewrites words 0 and 15 only. Word 1 therefore
    // still holds its seeded value: 7 gives 61 for word 0, and 61 gives 237.
    EXPECT_EQ(state.index, 15u);
    EXPECT_EQ(state.words[1], ((((7u * 214013u + 2531011u) >> 16) * 214013u + 2531011u) >> 16));
}

TEST(Random, RestoreRepeatsTheDraws)
{
    Random_SetSeed(99);
    RandomState saved;
    Random_SaveState(&saved);
    uint32_t drawn[10];
    for (uint32_t& value : drawn)
        value = Random_Next();
    Random_RestoreState(&saved);
    for (uint32_t value : drawn)
        EXPECT_EQ(Random_Next(), value);
}

TEST(Random, IntUsesTheMagnitudeOfItsRange)
{
    Random_SetSeed(3);
    RandomState saved;
    Random_SaveState(&saved);
    // With six possible values, 600 draws from a fixed seed leave ample room for each to appear,
    // and the outcome is the same on every run.
    uint32_t negative[600];
    bool seen[6] = {};
    for (uint32_t& value : negative) {
        value = Random_Int(-6);
        ASSERT_LT(value, 6u);
        seen[value] = true;
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
    Random_RestoreState(&saved);
    for (uint32_t value : negative)
        EXPECT_EQ(Random_Int(6), value);

    Random_RestoreState(&saved);
    const uint32_t next = Random_Next();
    Random_RestoreState(&saved);
    // The magnitude of INT_MIN is 2^31, which an int cannot hold. The remainder by 2^31 is the low
    // 31 bits of the raw output.
    EXPECT_EQ(Random_Int(INT_MIN), next & 0x7FFFFFFFu);
    EXPECT_EQ(Random_Int(0), 0u);
}

TEST(Random, RealScalesTheNextOutput)
{
    Random_SetSeed(5);
    for (int n = 0; n < 1000; ++n) {
        const double unit = Random_Real(1);
        ASSERT_GE(unit, 0.0);
        ASSERT_LT(unit, 1.0);
        const double scaled = Random_Real(10);
        ASSERT_GE(scaled, 0.0);
        ASSERT_LT(scaled, 10.0);
        ASSERT_EQ(Random_Real(0), 0.0);
    }
    RandomState saved;
    Random_SaveState(&saved);
    // Draw the raw output first, then rewind, so that Random_Real consumes the same one.
    const uint32_t next = Random_Next();
    Random_RestoreState(&saved);
    EXPECT_EQ(Random_Real(1), next / 4294967296.0);

    // An all-zero state draws 0, the bottom of the range.
    RandomState zero{};
    Random_RestoreState(&zero);
    EXPECT_EQ(Random_Real(1), 0.0);
}

}  // namespace
