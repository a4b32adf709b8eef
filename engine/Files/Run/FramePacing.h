// The wait before each frame: how long to sleep and which swap interval
// paces the present, from the frame rate and the time the last frame took.
#pragma once

#include <cstdint>

// The clock and the sleep the wait uses; tests put a fake clock here.
struct FrameClock {
    int64_t (*now)();
    void (*sleep)(int64_t microseconds, bool precise);
};
extern FrameClock g_FrameClock;

struct FrameRate {
    double rate;
    // False when no rate paces the frames (a game speed of 0 or less).
    bool known;
};

// The game speed with the version-2 flag, else the room speed (at least 1), 60 without a room.
FrameRate Frame_ChooseRate();
// Microseconds left of the frame's budget after its work: at most one second.
int64_t Frame_WaitBudget(double rate, int64_t workTime);

struct FramePace {
    int64_t wait;
    int32_t swapInterval;
};
// Presenting paces the frame when the refresh rate is within 0.1 of a
// whole multiple (1 to 4) of the frame rate; then the frame does not sleep.
FramePace Frame_Pace(int64_t wait, FrameRate rate, bool vsync, double refreshRate);

// Steps 2 to 6 of a frame: the frame start, the rate, and the wait (spent
// deleting recycled objects first, then sleeping).
void Run_FrameTiming();
// Counts the frame into the frames of its second; publishes fps each new second.
void Run_CountFrame(int64_t now);

// display_set_timing_method: 0 sleep-based timing, 1 vertical-blank pacing
// (the method at start); other methods are ignored.
void Frame_SetTimingMethod(int32_t method);
int32_t Frame_GetTimingMethod();
