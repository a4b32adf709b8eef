// Time sources: callbacks after a period of seconds or frames.
#pragma once

#include <cstdint>

// Advances the global and call_later roots by real time (frame start).
void TimeSource_AdvanceRealTime(int64_t microseconds);
// The step stage's time-source group.
void HandleTimeSources();
