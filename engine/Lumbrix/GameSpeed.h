// The game-speed record: turns a frames-per-second (or microseconds-per-frame)
// setting into frame pacing and game time.
#pragma once

#include <atomic>
#include <cstdint>

struct GameSpeed {
    int64_t accumulated = 0;
    int64_t lastTick = 0;
    uint8_t hold = 0;
    // Frames per second; 0 or less selects the microseconds-per-frame mode.
    // The collector thread reads it for its own pacing.
    std::atomic<double> fps{0.0};
    // The last frame's length in microseconds; the collector thread reads it too.
    std::atomic<int64_t> frameTime{0};
};
extern GameSpeed g_GameSpeed;

// A frame of a very slow game speed lasts at most this many microseconds, so
// that its length converts and what adds it up never overflows.
constexpr double GAME_SPEED_MAX_FRAME_MICROSECONDS = 2147483647.0;

// The fps when above 0, else 1000000 / the frame time, else 30.
double GameSpeed_GetFPS();
// The same truncated to an integer, as the frame's rate and the physics
// world's step rate take it; a speed past the int range gives the largest int.
int32_t GameSpeed_GetWholeFPS();
// Stores the fps, clears the time, and starts ticking now when fps > 0.
void GameSpeed_SetFPS(double fps);
void GameSpeed_ResetTimer();
void GameSpeed_Tick();
