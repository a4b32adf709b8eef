#include "Files/Base/Random.h"

namespace {

constexpr uint32_t kTemperMask = 0xDA442D24u;

constexpr RandomState Random_Seeded(uint32_t seed)
{
    RandomState state{};
    uint32_t v = seed;
    for (uint32_t& word : state.words) {
        v = (v * 214013u + 2531011u) >> 16;
        word = v;
    }
    state.index = 0;
    state.seed = seed;
    return state;
}

// Seeded with 0 until start-up seeds it, without a run-time constructor.
constinit RandomState g_Random = Random_Seeded(0);

}  // namespace

uint32_t Random_SetSeed(uint32_t seed)
{
    g_Random = Random_Seeded(seed);
    return seed;
}

uint32_t Random_Next()
{
    uint32_t* s = g_Random.words;
    // Masked so that a restored record with a bad index cannot reach past the words.
    uint32_t i = g_Random.index & 15;
    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i + 9) & 15];
    c ^= c >> 11;
    a = b ^ c;
    s[i] = a;
    const uint32_t d = a ^ ((a << 5) & kTemperMask);
    i = (i + 15) & 15;
    a = s[i];
    s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_Random.index = i;
    return s[i];
}

uint32_t Random_Int(int n)
{
    if (n == 0)
        return 0;
    // Negated in unsigned arithmetic so that INT_MIN has a magnitude too.
    const uint32_t range = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
    return Random_Next() % range;
}

double Random_Real(double x)
{
    const double unit = double(Random_Next()) * (1.0 / 4294967296.0);
    if (x == 1.0)
        return unit;
    return unit * x;
}

void Random_SaveState(RandomState* record)
{
    if (record)
        *record = g_Random;
}

void Random_RestoreState(const RandomState* record)
{
    if (record)
        g_Random = *record;
}
