// The clock of the mixer and of the silent device: the engine's microsecond
// clock and sleep, or a pair a test steps by hand.
#pragma once

#include <cstdint>

using ALClockNow = int64_t (*)();
using ALClockSleep = void (*)(int32_t milliseconds);

int64_t AL_ClockNow();
void AL_ClockSleep(int32_t milliseconds);
// Null for either restores the engine's own.
void AL_SetClock(ALClockNow now, ALClockSleep sleep);
