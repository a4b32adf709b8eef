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
    int64_t previous = host::ProfileClock_Microseconds();
    for (int i = 0; i < 200000; ++i) {
        const int64_t now = host::ProfileClock_Microseconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

// The monotonic readings bracket the profile clock's, so a pause anywhere
// only widens the window; the tolerance covers the measured rate's error.
TEST(ProfileClock, AgreesWithTheMonotonicClockOverASleep)
{
    host::ProfileClock_Start();
    const int64_t outerStart = MonotonicMicroseconds();
    const int64_t start = host::ProfileClock_Microseconds();
    const int64_t innerStart = MonotonicMicroseconds();
    host::SleepMicroseconds(100000);
    const int64_t innerEnd = MonotonicMicroseconds();
    const int64_t end = host::ProfileClock_Microseconds();
    const int64_t outerEnd = MonotonicMicroseconds();
    const int64_t tolerance = 2 + (outerEnd - outerStart) / 100;
    EXPECT_GE(end - start, innerEnd - innerStart - tolerance);
    EXPECT_LE(end - start, outerEnd - outerStart + tolerance);
    EXPECT_LE(start, innerStart + tolerance);
    EXPECT_GE(start, outerStart - tolerance);
}

}  // namespace
