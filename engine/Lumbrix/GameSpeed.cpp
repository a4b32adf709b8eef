/*
 * Advances the game's clock one frame at a time and reports the speed. With a positive fps each
 * tick adds a computed frame length; otherwise ticks follow the microsecond clock and the speed
 * comes from the last frame time.
 */
#include "Lumbrix/GameSpeed.h"

#include <algorithm>
#include <cstdint>

#include "Platform/Support_Various.h"

GameSpeed g_GameSpeed;

double GameSpeed_GetFPS()
{
    const double fps = g_GameSpeed.fps.load(std::memory_order_relaxed);
    if (fps > 0.0)
        return fps;
    const int64_t frameTime = g_GameSpeed.frameTime.load(std::memory_order_relaxed);
    // A measured frame of 20000 microseconds gives 50; without one the answer is 30.
    if (frameTime >= 1)
        return 1000000.0 / double(frameTime);
    return 30.0;
}

int32_t GameSpeed_GetWholeFPS()
{
    const double fps = GameSpeed_GetFPS();
    // Converting a double beyond the int32_t range is undefined, so large speeds are capped first.
    return fps < double(INT32_MAX) ? int32_t(fps) : INT32_MAX;
}

void GameSpeed_ResetTimer()
{
    g_GameSpeed.accumulated = 0;
    g_GameSpeed.hold = 0;
    g_GameSpeed.frameTime.store(0, std::memory_order_relaxed);
    g_GameSpeed.lastTick = g_GameSpeed.fps.load(std::memory_order_relaxed) > 0.0 ? Timing_Microseconds() : 0;
}

void GameSpeed_SetFPS(double fps)
{
    // Stored before the reset, which reads it to choose lastTick.
    g_GameSpeed.fps.store(fps, std::memory_order_relaxed);
    GameSpeed_ResetTimer();
}

void GameSpeed_Tick()
{
    const double fps = g_GameSpeed.fps.load(std::memory_order_relaxed);
    // At 60 fps the step is 16666, the fraction being cut off.
    const int64_t tick = fps > 0.0
        ? g_GameSpeed.lastTick + int64_t(std::min(1000000.0 / fps, GAME_SPEED_MAX_FRAME_MICROSECONDS))
        : Timing_Microseconds();
    const int64_t frameTime = tick - g_GameSpeed.lastTick;
    g_GameSpeed.frameTime.store(frameTime, std::memory_order_relaxed);
    g_GameSpeed.lastTick = tick;
    // While held, lastTick still moves on, so the held time is not added later.
    if (!g_GameSpeed.hold)
        g_GameSpeed.accumulated += frameTime;
}
