/*
 * Takes the time from the installed source if there is one, otherwise from the host's ticks.
 */
#include "multiplayer/lib/Rollback_Clock.h"

#include "host/system/Clock.h"

namespace {

RollbackClockSource s_Source = nullptr;

}  // namespace

uint32_t Rollback_Milliseconds()
{
    if (s_Source)
        return s_Source();
    // The cast keeps the low 32 bits, which makes the count wrap.
    return uint32_t(host::ClockTicks() / (host::kClockTicksPerSecond / 1000));
}

void Rollback_SetClockSource(RollbackClockSource source)
{
    s_Source = source;
}
