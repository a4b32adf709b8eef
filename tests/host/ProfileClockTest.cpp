// The profile clock: never back, and in step with the monotonic clock.
#include "host/system/ProfileClock.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "host/system/Clock.h"

namespace {

int64_t MonotonicMicroseconds()
{
    return host::ClockTicks() / (host::kClockTicksPerSecond / 1000000);
}

TEST(ProfileClock, NeverRunsBackwards)
{
    host::ProfileClock_Start();
    uint64_t previous = host::ProfileClock_Count();
    for (int i = 0; i < 200000; ++i) {
        const uint64_t now = host::ProfileClock_Count();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

// The monotonic readings bracket the profile clock's span, so a pause
// anywhere only widens the window; the tolerance covers the measured rate's
// error.
TEST(ProfileClock, AgreesWithTheMonotonicClockOverASleep)
{
    host::ProfileClock_Start();
    const int64_t outerStart = MonotonicMicroseconds();
    const uint64_t start = host::ProfileClock_Count();
    const int64_t innerStart = MonotonicMicroseconds();
    host::SleepMicroseconds(100000);
    const int64_t innerEnd = MonotonicMicroseconds();
    const uint64_t end = host::ProfileClock_Count();
    const int64_t outerEnd = MonotonicMicroseconds();
    const int64_t tolerance = 2 + (outerEnd - outerStart) / 100;
    const auto span = int64_t(host::ProfileClock_Microseconds(end - start));
    EXPECT_GE(span, innerEnd - innerStart - tolerance);
    EXPECT_LE(span, outerEnd - outerStart + tolerance);
}

}  // namespace
