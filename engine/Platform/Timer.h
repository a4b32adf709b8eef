// The system timer resolution that frame timing relies on.
#pragma once

#include <cstdint>

// The range of periods (milliseconds) the system timer offers.
struct TimerCaps {
    uint32_t minPeriod;
    uint32_t maxPeriod;
};
TimerCaps Timer_GetCaps();

void Timer_SetResolution(int32_t period);
// The period in force, or -1 when none was set.
int32_t Timer_GetResolution();
