/*
 * Measures time from a stored clock start, sleeps against that clock, and holds small path, text
 * and number helpers. Timing_Init sets the start that later readings subtract, so it belongs
 * before timed work. A precise sleep combines a coarse host sleep with a polling loop that runs
 * the installed message pump.
 */
#include "Platform/Support_Various.h"

#include <cstring>

#include "Platform/MemoryManager.h"
#include "host/system/Clock.h"

int32_t g_SleepMargin = 10;

namespace {

constexpr int64_t kMaxSleep = 3000000;

void NoMessagePump() { }

void (*g_MessagePump)() = NoMessagePump;

int64_t g_ClockStart = 0;
int64_t g_ClockStartCopy = 0;

char* Various_CopyText(const char* text, size_t length)
{
    // The extra byte, cleared by the allocator, is the terminator; memcpy does not write one.
    auto* copy = static_cast<char*>(LX_ALLOC(length + 1, true));
    memcpy(copy, text, length);
    return copy;
}

}  // namespace

void Timing_Init()
{
    g_ClockStart = host::ClockTicks();
    g_ClockStartCopy = g_ClockStart;
}

int64_t Timing_Microseconds()
{
    const int64_t ticks = host::ClockTicks() - g_ClockStart;
    constexpr int64_t rate = host::kClockTicksPerSecond;
    // A whole number of ticks a microsecond: one division (the profiler reads this clock at every section).
    if constexpr (rate % 1000000 == 0)
        return ticks / (rate / 1000000);
    // Split so that the multiplication cannot overflow however long we run.
    return ticks / rate * 1000000 + ticks % rate * 1000000 / rate;
}

int64_t Timing_StartTime()
{
    return g_ClockStartCopy;
}

void Timing_Sleep(int64_t microseconds, bool precise)
{
    if (microseconds <= 0)
        return;
    if (microseconds > kMaxSleep)
        microseconds = kMaxSleep;
    if (!precise) {
        host::SleepMicroseconds(microseconds);
        return;
    }
    const int64_t start = Timing_Microseconds();
    const int64_t end = start + microseconds;
    // Whole milliseconds to sleep before polling: 25000 microseconds with a margin of 10 give 15,
    // leaving about 10 ms to the loop. A zero or negative result means polling throughout.
    const int64_t coarseMs = (microseconds - int64_t(g_SleepMargin) * 1000) / 1000;
    if (coarseMs > 0)
        host::SleepMicroseconds(coarseMs * 1000);
    for (;;) {
        // Runs at least once per precise sleep, even if the coarse sleep overran the end.
        g_MessagePump();
        const int64_t now = Timing_Microseconds();
        // A reading earlier than start also ends the wait, so a clock that steps back cannot
        // prolong it.
        if (now < start || now >= end)
            return;
    }
}

void Timing_SetMessagePump(void (*pump)())
{
    // Null restores the empty pump, so the sleep loop can call the pointer without a check.
    g_MessagePump = pump ? pump : NoMessagePump;
}

char* Path_GetDirectory(const char* path, bool keepSeparator)
{
    // Separators are ASCII, which never occurs inside a multi-byte UTF-8
    // sequence, so a byte search finds the last separator code point.
    const char* separator = nullptr;
    for (const char* c = path; *c; ++c) {
        if (*c == '/' || *c == '\\')
            separator = c;
    }
    if (!separator || separator == path)
        return Various_CopyText("", 0);
    // For "sub/a.txt" the separator is at 3, so the length is 3, or 4 when the separator is kept.
    const size_t length = size_t(separator - path) + (keepSeparator ? 1 : 0);
    return Various_CopyText(path, length);
}

uint32_t NextPowerOfTwo(uint32_t n)
{
    // Decrementing first lets a power of two map to itself: 8 becomes 7, fills to 7 and returns 8,
    // while 9 returns 16. Zero wraps to all ones and returns 0.
    --n;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

char* String_WideToNarrow(const char16_t* text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    auto* narrow = static_cast<char*>(LX_ALLOC(length + 1, true));
    for (size_t i = 0; i < length; ++i)
        narrow[i] = char(text[i] & 0xFF);
    return narrow;
}

bool Stub_ReturnFalse()
{
    return false;
}
