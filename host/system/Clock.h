// The monotonic clock behind the engine's microsecond timer.
#pragma once

#include <cstdint>

namespace host {

// Ticks of the monotonic clock and their rate per second.
int64_t ClockTicks();
constexpr int64_t kClockTicksPerSecond = 1000000000;

// Sleeps for the given number of microseconds (relative, uninterrupted).
void SleepMicroseconds(int64_t microseconds);

}  // namespace host
