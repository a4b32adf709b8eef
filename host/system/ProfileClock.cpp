/*
 * Decides once whether spans are timed by the processor's counter and, if so, measures its rate
 * against ClockTicks. Until Calibrate sets counter, counts are plain microseconds, so a span must
 * not begin before ProfileClock_Start and end after it.
 */
#include "host/system/ProfileClock.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace host {

ProfileClockRate g_ProfileClockRate;

namespace {

constexpr int64_t kCalibrationTicks = kClockTicksPerSecond / 500;
constexpr int64_t kTicksPerMicrosecond = kClockTicksPerSecond / 1000000;

#if defined(__x86_64__)

bool InvariantCounter()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0x80000007u, &eax, &ebx, &ecx, &edx))
        return false;
    return (edx & (1u << 8)) != 0;
}

// A monotonic reading and the counter at its middle: the counter read on
// both sides, so a pause between the reads widens no error.
struct Pairing {
    int64_t ticks;
    uint64_t count;
};

Pairing Pair()
{
    Pairing best{};
    uint64_t narrowest = ~0ull;
    for (int i = 0; i < 5; ++i) {
        const uint64_t before = __rdtsc();
        const int64_t ticks = ClockTicks();
        const uint64_t after = __rdtsc();
        // The narrowest of five windows is the least disturbed; counts of 1000 and 1060 around a
        // reading give a middle of 1030.
        if (after - before < narrowest) {
            narrowest = after - before;
            best = {ticks, before + (after - before) / 2};
        }
    }
    return best;
}

void Calibrate()
{
    const Pairing first = Pair();
    Pairing last = Pair();
    while (last.ticks - first.ticks < kCalibrationTicks)
        last = Pair();
    // Without progress in the counter there is nothing to divide by, and the monotonic clock stays
    // in use.
    if (last.count <= first.count)
        return;
    // Over 2,000,000 ticks and 6,000,000 counts the rate is 2000 * 2^32 / 6,000,000 = 1431655,
    // about 1/3000 microsecond a count.
    const auto micros = (unsigned __int128)(last.ticks - first.ticks) << 32;
    g_ProfileClockRate.microsecondsPerCount = uint64_t(micros / kTicksPerMicrosecond / (last.count - first.count));
    g_ProfileClockRate.counter = true;
}

#endif

}  // namespace

void ProfileClock_Start()
{
#if defined(__x86_64__)
    static bool started = false;
    if (started)
        return;
    started = true;
    if (InvariantCounter())
        Calibrate();
#endif
}

}  // namespace host
