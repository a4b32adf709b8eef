/*
 * Once per frame Run_FrameTiming measures the last frame's work, asks Frame_ChooseRate for a rate,
 * and turns what is left of the budget into a wait. Frame_Pace may replace that wait with a swap
 * interval; what remains goes to freeing pooled objects and then to sleep. Run_CountFrame supplies
 * the body start that the work is measured from, through the shared g_Frame.
 */
#include "Files/Run/FramePacing.h"

#include <algorithm>
#include <cmath>

#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Debug/Profiler.h"
#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Room/Room.h"
#include "Files/Run/TimeSources.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"
#include "Platform/Support_Various.h"

FrameClock g_FrameClock = {Timing_Microseconds, Timing_Sleep};

namespace {

constexpr int64_t kMaxWait = 1000000;
constexpr int32_t kMaxPacingInterval = 5;

}  // namespace

FrameRate Frame_ChooseRate()
{
    if (g_GameVersion2) {
        GameSpeed_Tick();
        if (g_GameSpeed.fps.load(std::memory_order_relaxed) > 0.0)
            return {GameSpeed_GetFPS(), true};
        return {60.0, false};
    }
    if (!Room_Current)
        return {60.0, true};
    // Writes the limit back into the room, so a speed of 0 or less becomes 1 for later readers
    // too.
    Room_Current->speed = std::max(Room_Current->speed, 1);
    return {double(Room_Current->speed), true};
}

int64_t Frame_WaitBudget(double rate, int64_t workTime)
{
    // Limited before the conversion: a game speed near 0 leaves a budget past 64 bits.
    const float left = std::max(0.0f, 1000000.0f / float(rate) - float(workTime));
    // At 60 frames a second with 10000 microseconds of work, about 6666 are left. Work over the
    // budget gives 0.
    return int64_t(std::trunc(std::min(left, float(kMaxWait))));
}

FramePace Frame_Pace(int64_t wait, FrameRate rate, bool vsync, double refreshRate)
{
    FramePace pace = {wait, vsync ? 1 : 0};
    if (!rate.known)
        return pace;
    const double q = refreshRate / rate.rate;
    const double whole = std::floor(q);
    // Rounds to the nearest whole number of blanks. 120 Hz at 60 frames gives 2 and no sleep; 144
    // Hz gives 2.4, too far from 2, so the wait stays.
    const double n = q - whole > 0.5 ? whole + 1.0 : whole;
    // At least one blank: a frame rate far above the refresh rate would otherwise run unpaced.
    if (std::fabs(q - n) < 0.1 && n >= 1.0 && n < kMaxPacingInterval) {
        pace.swapInterval = std::max(pace.swapInterval, int32_t(n));
        pace.wait = 0;
    }
    return pace;
}

void Run_CountFrame(int64_t now)
{
    FrameState& frame = g_Frame;
    frame.bodyStart = now;
    frame.secondStart = std::min(frame.secondStart, now);
    // Compares whole seconds of the clock, not elapsed time: from 1900000 to 2000100 a new second
    // begins after a tenth of one. The current frame then counts as its first.
    if (now / 1000000 > frame.secondStart / 1000000) {
        frame.fps = frame.framesInSecond;
        frame.secondStart = now;
        frame.framesInSecond = 0;
    }
    ++frame.framesInSecond;
}

void Run_FrameTiming()
{
    FrameState& frame = g_Frame;
    const int64_t now = g_FrameClock.now();
    const int64_t previous = frame.frameStart;
    frame.frameStart = now;
    // Keeps the work time from going negative when the body start lies after now.
    frame.bodyStart = std::min(frame.bodyStart, now);
    TimeSource_AdvanceRealTime(now - previous);
    const FrameRate rate = Frame_ChooseRate();
    frame.frameRateTarget = int32_t(rate.rate);
    g_FrameTiming.targetFPS = rate.rate;
    const int64_t work = frame.frameStart - frame.bodyStart;
    // Frame_ChooseRate still returns 60 in this case, so the wait must be set to zero here.
    const bool unpaced = g_GameVersion2 && g_GameSpeed.fps.load(std::memory_order_relaxed) <= 0.0;
    int64_t wait = unpaced ? 0 : Frame_WaitBudget(rate.rate, work);
    // With the switch off, the times and target rates above are still updated, but nothing waits
    // and the swap interval keeps its value.
    if (!frame.timingSwitch)
        return;
    if (!g_FrameTiming.sleepTiming && !g_D3DPacing.revertedToSleep) {
        const FramePace pace = Frame_Pace(wait, rate, g_D3D.vsync, double(g_D3D.refreshRate));
        wait = pace.wait;
        frame.swapInterval = pace.swapInterval;
        g_FrameTiming.vsyncFrames = pace.swapInterval;
    }
    OverlayMarker bar(BAR_TIMING_WAIT, "TimingWait");
    ProfilerScope section(PROFILE_ROOM_SPEED_SYNC);
    if (wait > 0)
        wait = VXObjectBase_FreePooledWithin(wait);
    if (wait > 0)
        g_FrameClock.sleep(wait, true);
}

void Frame_SetTimingMethod(int32_t method)
{
    if (method == 0 || method == 1)
        g_FrameTiming.sleepTiming = method == 0;
}

int32_t Frame_GetTimingMethod()
{
    return g_FrameTiming.sleepTiming ? 0 : 1;
}
