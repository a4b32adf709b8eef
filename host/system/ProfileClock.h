// A clock for timing short sections often: the processor's time-stamp
// counter where the processor reports it invariant (a constant rate through
// every power state), turned into microseconds by a rate measured against the
// monotonic clock; the monotonic clock anywhere else. Both run on the
// monotonic clock's microseconds.
#pragma once

#include <cstdint>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "host/system/Clock.h"

namespace host {

struct ProfileClockRate {
    bool counter = false;  // false: the monotonic clock
    uint64_t startCount = 0;
    int64_t startMicroseconds = 0;
    uint64_t microsecondsPerCount = 0;  // 32.32 fixed point
};

extern ProfileClockRate g_ProfileClockRate;

// Measures the counter's rate once (a few milliseconds, only the first call);
// until then the clock reads the monotonic clock.
void ProfileClock_Start();

inline int64_t ProfileClock_Microseconds()
{
#if defined(__x86_64__)
    const ProfileClockRate& rate = g_ProfileClockRate;
    if (rate.counter) {
        // A thread moved to a core whose counter lags never sees time go back.
        thread_local uint64_t latest = 0;
        const uint64_t count = __rdtsc();
        latest = count > latest ? count : latest;
        const uint64_t counts = latest > rate.startCount ? latest - rate.startCount : 0;
        return rate.startMicroseconds + int64_t((unsigned __int128)counts * rate.microsecondsPerCount >> 32);
    }
#endif
    return ClockTicks() / (kClockTicksPerSecond / 1000000);
}

}  // namespace host
