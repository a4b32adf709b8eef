// A clock for timing short sections often: the processor's time-stamp
// counter where the processor reports it invariant (a constant rate through
// every power state), the monotonic clock's microseconds anywhere else.
// Spans are kept in the clock's own counts and turned into microseconds only
// when shown, so a reading is the bare counter.
#pragma once

#include <cstdint>

#include "host/system/Clock.h"

namespace host {

struct ProfileClockRate {
    bool counter = false;  // false: the monotonic clock
    uint64_t microsecondsPerCount = 0;  // 32.32 fixed point
};

extern ProfileClockRate g_ProfileClockRate;

// Measures the counter's rate once (a few milliseconds, only the first call);
// until then the clock reads the monotonic clock.
void ProfileClock_Start();

inline uint64_t ProfileClock_Count()
{
#if defined(__x86_64__)
    if (g_ProfileClockRate.counter) {
        // A thread moved to a core whose counter lags never sees time go back.
        thread_local uint64_t latest = 0;
        const uint64_t count = __builtin_ia32_rdtsc();
        latest = count > latest ? count : latest;
        return latest;
    }
#endif
    return uint64_t(ClockTicks() / (kClockTicksPerSecond / 1000000));
}

// The microseconds in a span of counts.
inline uint64_t ProfileClock_Microseconds(uint64_t counts)
{
#if defined(__x86_64__)
    const ProfileClockRate& rate = g_ProfileClockRate;
    if (rate.counter)
        return uint64_t((unsigned __int128)counts * rate.microsecondsPerCount >> 32);
#endif
    return counts;
}

}  // namespace host
