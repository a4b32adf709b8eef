#include "Files/Sound/DUVodiDO/AL_Clock.h"

#include <atomic>

#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/ALu.h"
#include "Platform/Support_Various.h"
#include "Platform/Thread.h"

namespace {

std::atomic<ALClockNow> g_ALClockNow{nullptr};
std::atomic<ALClockSleep> g_ALClockSleep{nullptr};

}  // namespace

int64_t AL_ClockNow()
{
    const ALClockNow now = g_ALClockNow.load();
    return now ? now() : Timing_Microseconds();
}

void AL_ClockSleep(int32_t milliseconds)
{
    const ALClockSleep sleep = g_ALClockSleep.load();
    if (sleep)
        sleep(milliseconds);
    else
        Thread_Sleep(milliseconds);
}

void AL_SetClock(ALClockNow now, ALClockSleep sleep)
{
    g_ALClockNow = now;
    g_ALClockSleep = sleep;
    // Times read on the other clock would place the next start anywhere in
    // its period: the next tick and mix read them anew.
    g_AudioTickTime = 0;
    g_ALuLastMixTime = 0;
}
