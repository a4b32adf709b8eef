// The wait before a frame, driven by a fake clock: the rate chosen, the
// budget left after the work, and when presenting paces the frame instead.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Room/Room.h"
#include "Files/Run/FramePacing.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"
#include "Platform/Support_Various.h"

namespace {

struct PacingClock {
    int64_t now = 1000000;
    std::vector<int64_t> sleeps;
};
PacingClock g_PacingClock;

int64_t FakeNow()
{
    return g_PacingClock.now;
}

void FakeSleep(int64_t microseconds, bool)
{
    g_PacingClock.sleeps.push_back(microseconds);
    g_PacingClock.now += microseconds;
}

class FramePacingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A frame's wait frees recycled objects in real time first: what
        // earlier tests left could take the whole of a short budget.
        VXObjectBase_FreeAllPooled();
        g_PacingClock = PacingClock();
        saved = g_FrameClock;
        savedFrame = g_Frame;
        savedTiming = g_FrameTiming;
        savedPacing = g_D3DPacing;
        savedVsync = g_D3D.vsync;
        savedRefreshRate = g_D3D.refreshRate;
        g_FrameClock = {FakeNow, FakeSleep};
        g_Frame = FrameState();
        g_Frame.frameStart = g_Frame.bodyStart = g_PacingClock.now;
        g_GameVersion2 = false;
        g_D3D.vsync = false;
        g_D3D.refreshRate = 60.0f;
        g_FrameTiming.sleepTiming = false;
        g_D3DPacing.revertedToSleep = false;
        Room_Current = &room;
    }
    void TearDown() override
    {
        g_FrameClock = saved;
        // The frame's switches and counters go back too: a timing switch
        // left at 0 would keep the next test's frames from ever waiting.
        g_Frame = savedFrame;
        g_FrameTiming = savedTiming;
        g_D3DPacing = savedPacing;
        g_D3D.vsync = savedVsync;
        g_D3D.refreshRate = savedRefreshRate;
        Room_Current = nullptr;
        g_GameVersion2 = false;
        GameSpeed_SetFPS(0.0);
    }

    // One frame's wait after a body that worked this long. The frame first
    // frees recycled objects within its budget, timed on the real clock, so
    // the wait is the budget less at most the real time the frame took.
    std::vector<int64_t> FrameAfterWork(int64_t work)
    {
        g_PacingClock.sleeps.clear();
        g_Frame.bodyStart = g_PacingClock.now;
        g_PacingClock.now += work;
        const int64_t start = Timing_Microseconds();
        Run_FrameTiming();
        realSpent = Timing_Microseconds() - start;
        return g_PacingClock.sleeps;
    }

    void ExpectWaited(int64_t slept, int64_t budget) const
    {
        EXPECT_LE(slept, budget);
        EXPECT_GE(slept, budget - realSpent);
    }

    FrameClock saved{};
    FrameState savedFrame;
    GR_FrameTiming savedTiming;
    GR_D3D_Pacing savedPacing;
    bool savedVsync = false;
    float savedRefreshRate = 0.0f;
    CRoom room;
    int64_t realSpent = 0;
};

TEST(FramePace, RefreshRatesNearAWholeMultiplePaceByTheSwapInterval)
{
    struct Case {
        double refresh, rate;
        bool known, vsync;
        int64_t wait;
        int32_t interval;
    };
    const Case cases[] = {
        {120.0, 60.0, true, false, 0, 2},  // 2 blanks per frame
        {144.0, 60.0, true, false, 5000, 0},  // 2.4: sleep instead
        {60.0, 60.0, true, true, 0, 1},       {59.95, 60.0, true, false, 0, 1},  // within 0.1 of 1
        {60.0, 30.0, true, false, 0, 2},      {300.0, 60.0, true, false, 5000, 0},  // 5 is too many blanks
        {60.0, 1000.0, true, false, 5000, 0},  // 0.06: less than one blank, sleep
        {120.0, 60.0, false, true, 5000, 1},  // no rate: vsync alone
    };
    for (const Case& c : cases) {
        const FramePace pace = Frame_Pace(5000, {c.rate, c.known}, c.vsync, c.refresh);
        EXPECT_EQ(pace.wait, c.wait) << c.refresh << "/" << c.rate;
        EXPECT_EQ(pace.swapInterval, c.interval) << c.refresh << "/" << c.rate;
    }
}

TEST(FramePace, TheBudgetIsWhatTheWorkLeftOfTheFrameAtMostOneSecond)
{
    EXPECT_EQ(Frame_WaitBudget(60.0, 0), 16666);
    EXPECT_EQ(Frame_WaitBudget(60.0, 6666), 10000);
    EXPECT_EQ(Frame_WaitBudget(60.0, 20000), 0);
    EXPECT_EQ(Frame_WaitBudget(0.5, 0), 1000000);
}

TEST_F(FramePacingTest, ARoomSpeedOf0IsRaisedTo1AndTheFrameWaitsASecond)
{
    room.speed = 0;
    g_D3D.refreshRate = 7.0f;  // no whole multiple of 1 below 5
    const std::vector<int64_t> sleeps = FrameAfterWork(0);
    ASSERT_EQ(sleeps.size(), 1u);
    ExpectWaited(sleeps[0], 1000000);
    EXPECT_EQ(room.speed, 1);
    EXPECT_EQ(g_Frame.frameRateTarget, 1);
}

TEST_F(FramePacingTest, AFrameThatWorkedPastItsBudgetDoesNotWait)
{
    room.speed = 50;
    EXPECT_TRUE(FrameAfterWork(25000).empty());
    const std::vector<int64_t> sleeps = FrameAfterWork(5000);
    ASSERT_EQ(sleeps.size(), 1u);
    ExpectWaited(sleeps[0], 15000);
}

TEST_F(FramePacingTest, WithTheTimingSwitchOffTheFrameNeverSleeps)
{
    room.speed = 50;
    g_Frame.timingSwitch = 0;
    EXPECT_TRUE(FrameAfterWork(0).empty());
}

TEST_F(FramePacingTest, GameSpeedPacesVersion2GamesAndSpeed0DoesNotWait)
{
    g_GameVersion2 = true;
    g_D3D.refreshRate = 144.0f;
    GameSpeed_SetFPS(60.0);
    std::vector<int64_t> sleeps = FrameAfterWork(6666);
    ASSERT_EQ(sleeps.size(), 1u);
    ExpectWaited(sleeps[0], 10000);
    EXPECT_EQ(g_FrameTiming.targetFPS, 60.0);
    GameSpeed_SetFPS(0.0);
    EXPECT_TRUE(FrameAfterWork(0).empty());
}

TEST_F(FramePacingTest, AGameSpeedNearZeroWaitsTheLongestWaitAndCountsABoundedFrame)
{
    g_GameVersion2 = true;
    GameSpeed_SetFPS(1e-30);
    const std::vector<int64_t> sleeps = FrameAfterWork(0);
    ASSERT_EQ(sleeps.size(), 1u);
    ExpectWaited(sleeps[0], 1000000);
    EXPECT_EQ(g_GameSpeed.frameTime, 2147483647);
}

TEST_F(FramePacingTest, ForcedSleepingKeepsTheSleepEvenAtAWholeMultiple)
{
    room.speed = 60;
    g_D3D.refreshRate = 120.0f;
    EXPECT_TRUE(FrameAfterWork(0).empty());
    EXPECT_EQ(g_Frame.swapInterval, 2);
    g_FrameTiming.sleepTiming = true;
    const std::vector<int64_t> sleeps = FrameAfterWork(0);
    ASSERT_EQ(sleeps.size(), 1u);
    ExpectWaited(sleeps[0], 16666);
}

TEST_F(FramePacingTest, FramesPerSecondAreThoseCountedInTheLastWholeSecond)
{
    g_Frame.secondStart = 5000000;
    for (int64_t t = 5000000; t < 6000000; t += 100000)
        Run_CountFrame(t);
    EXPECT_EQ(g_Frame.fps, 0);
    Run_CountFrame(6000000);
    EXPECT_EQ(g_Frame.fps, 10);
    EXPECT_EQ(g_Frame.framesInSecond, 1);
}

}  // namespace
