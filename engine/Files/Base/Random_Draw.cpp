#include "Files/Base/Random_Draw.h"

#include "Files/Base/Random.h"
#include "Platform/Support_Various.h"

uint8_t Random_SeedReadOnly = 0;

namespace {

RandomClockFunction g_Clock = nullptr;

// Two outputs, the first the low word, with the top bit cleared.
uint64_t Draw63()
{
    const uint64_t lo = Random_Next();
    const uint64_t hi = Random_Next();
    return ((hi << 32) | lo) & uint64_t(INT64_MAX);
}

// A draw modulo a magnitude of 1 to 2^64 - 1 (0 stands for 2^64: any draw fits).
uint64_t DrawBelow(uint64_t magnitude)
{
    const uint64_t r = Draw63();
    return magnitude ? r % magnitude : r;
}

uint64_t Magnitude(int64_t n)
{
    return n < 0 ? 0 - uint64_t(n) : uint64_t(n);
}

}  // namespace

int64_t Random_Int64(int64_t n)
{
    if (n == 0)
        return 0;
    const uint64_t r = DrawBelow(Magnitude(n));
    return n < 0 ? int64_t(0 - r) : int64_t(r);
}

int64_t Random_IntInclusive(int64_t n)
{
    // The span n + 1 (or n - 1) in unsigned arithmetic, so that the ends of the range do not overflow.
    const uint64_t r = DrawBelow(Magnitude(n) + 1);
    return n < 0 ? int64_t(0 - r) : int64_t(r);
}

int64_t Random_IntRange(int64_t a, int64_t b)
{
    const int64_t low = a < b ? a : b;
    const uint64_t span = a < b ? uint64_t(b) - uint64_t(a) : uint64_t(a) - uint64_t(b);
    return int64_t(uint64_t(low) + DrawBelow(span + 1));
}

uint32_t Random_SeedFromTime(int64_t t)
{
    // Right shifts keep the sign; the sum and the left shift wrap.
    const uint64_t u = uint64_t(t);
    const uint64_t mixed = (uint64_t(t >> 32) + u) ^ (uint64_t(t >> 16) & 0xFFFF) ^ (u << 16);
    return uint32_t(mixed);
}

void Random_SetClock(RandomClockFunction clock)
{
    g_Clock = clock;
}

int64_t Random_ReadClock()
{
    if (g_Clock)
        return g_Clock();
    return Timing_Microseconds() + Timing_StartTime();
}

uint32_t Random_GetSeed()
{
    RandomState state;
    Random_SaveState(&state);
    return state.seed;
}
