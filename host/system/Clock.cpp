/*
 * Reads and sleeps on CLOCK_MONOTONIC, which setting the wall clock does not move.
 */
#include "host/system/Clock.h"

#include <cerrno>
#include <ctime>

namespace host {

int64_t ClockTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * kClockTicksPerSecond + now.tv_nsec;
}

void SleepMicroseconds(int64_t microseconds)
{
    if (microseconds <= 0)
        return;
    timespec remaining{time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
    // A signal leaves the unslept time in remaining, so the next pass waits only for that.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &remaining, &remaining) == EINTR) {
    }
}

}  // namespace host
