#include "Lumbrix/GameSpeed.h"

#include <algorithm>

#include "Platform/Support_Various.h"

GameSpeed g_GameSpeed;

namespace {

// A frame of a very slow game speed lasts at most this many microseconds, so
// that its length converts and the ticks that add it up never overflow.
constexpr double kMaxFrameMicroseconds = 2147483647.0;

}  // namespace

double GameSpeed_GetFPS()
{
    const double fps = g_GameSpeed.fps.load(std::memory_order_relaxed);
    if (fps > 0.0)
        return fps;
    if (g_GameSpeed.frameTime >= 1)
        return 1000000.0 / double(g_GameSpeed.frameTime);
    return 30.0;
}

void GameSpeed_ResetTimer()
{
    g_GameSpeed.accumulated = 0;
    g_GameSpeed.hold = 0;
    g_GameSpeed.frameTime = 0;
    g_GameSpeed.lastTick = g_GameSpeed.fps.load(std::memory_order_relaxed) > 0.0 ? Timing_Microseconds() : 0;
}

void GameSpeed_SetFPS(double fps)
{
    g_GameSpeed.fps.store(fps, std::memory_order_relaxed);
    GameSpeed_ResetTimer();
}

void GameSpeed_Tick()
{
    const double fps = g_GameSpeed.fps.load(std::memory_order_relaxed);
    const int64_t tick = fps > 0.0 ? g_GameSpeed.lastTick + int64_t(std::min(1000000.0 / fps, kMaxFrameMicroseconds))
                                   : Timing_Microseconds();
    g_GameSpeed.frameTime = tick - g_GameSpeed.lastTick;
    g_GameSpeed.lastTick = tick;
    if (!g_GameSpeed.hold)
        g_GameSpeed.accumulated += g_GameSpeed.frameTime;
}
