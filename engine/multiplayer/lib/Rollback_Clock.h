// The rollback library's millisecond clock: the monotonic clock as an
// unsigned 32-bit count. The count wraps after 49.7 days, so two readings are
// compared through their difference, never directly.
#pragma once

#include <cstdint>

uint32_t Rollback_Milliseconds();
// The milliseconds from one reading to a later one, across a wrap of the count.
inline int32_t Rollback_MillisecondsBetween(uint32_t since, uint32_t now)
{
    return int32_t(now - since);
}

// A stand-in clock for tests; null puts the monotonic clock back.
using RollbackClockSource = uint32_t (*)();
void Rollback_SetClockSource(RollbackClockSource source);
