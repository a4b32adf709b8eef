/*
 * Keeps a requested period and applies it by lowering g_SleepMargin, which decides how long
 * precise sleeps poll. Setting a period first undoes the previous one, so the saved margin is the
 * one in force before any period.
 */
#include "Platform/Timer.h"

#include "Platform/Console.h"
#include "Platform/Support_Various.h"

namespace {

int32_t g_Period = 0;
bool g_PeriodSet = false;
int32_t g_SavedSleepMargin = 10;

void ReleasePeriod()
{
    if (!g_PeriodSet)
        return;
    g_PeriodSet = false;
    g_pErrorConsole->Output("Unsetting previous scheduler resolution of %d\n", g_Period);
    g_SleepMargin = g_SavedSleepMargin;
}

}  // namespace

TimerCaps Timer_GetCaps()
{
    // The kernel's timers are precise to well below a millisecond.
    return TimerCaps{1, 1000000};
}

void Timer_SetResolution(int32_t period)
{
    // Without this release, setting 2 and then 5 over a margin of 10 would save 2 as the original;
    // with it, 10 is restored, saved again and lowered to 5.
    ReleasePeriod();
    // A period below 1 therefore just releases the current one.
    if (period < 1)
        return;
    const TimerCaps caps = Timer_GetCaps();
    if (uint32_t(period) > caps.maxPeriod)
        period = int32_t(caps.maxPeriod);
    if (uint32_t(period) < caps.minPeriod)
        period = int32_t(caps.minPeriod);
    g_Period = period;
    g_PeriodSet = true;
    g_pErrorConsole->Output("Setting scheduler resolution to %d\n", period);
    g_SavedSleepMargin = g_SleepMargin;
    if (period < g_SleepMargin)
        g_SleepMargin = period;
}

int32_t Timer_GetResolution()
{
    return g_PeriodSet ? g_Period : -1;
}
