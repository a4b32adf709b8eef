// Long and large games run through the frame loop by the long test game
// (tests/e2e_game/LongGame.h), unpaced, with the offscreen window and the
// silent sound output: instances that die together are collected without
// gc_collect, a game of many code objects frees every one at its end, and
// sync groups destroyed in one step leave neither threads nor memory behind.
// The schedules are short, a wave or a load every few steps, and the figures
// counts; the benchmarks run the games at length and time them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "RunnerProcess.h"
#include "tests/e2e_game/LongGame.h"
#include "tests/e2e_game/LongGameData.h"

namespace long_game_e2e {

constexpr int64_t kMegabyte = 1 << 20;
// The collector's counts are the same in both trees: under the address
// checker, dear there, the rows of waves alone and loads alone give way to
// the large game of both.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressChecked = true;
#else
constexpr bool kAddressChecked = false;
#endif
constexpr const char* kCountsOnly = "the same counts as the optimised runner";

// The game with its schedule ("NAME=value" entries of LongGame.h); the
// address checker reports through the output and the exit code.
RunResult RunLong(const std::vector<uint8_t>& game, const std::vector<std::string>& schedule)
{
    TempFolder folder;
    EXPECT_TRUE(lxdata::WriteFile(folder.File("game.win"), game));
    std::vector<std::string> environment = {"SDL_AUDIODRIVER=lx-no-such-driver"};
    environment.insert(environment.end(), schedule.begin(), schedule.end());
    RunResult run = RunExecutable(LX_LONG_GAME_PATH, folder, {"-game", "game.win"}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
    return run;
}

// From the step on, the live objects stay within five times the instances.
void ExpectLiveWithinFiveTimesTheInstances(const std::vector<LongGameStats>& stats, int32_t from)
{
    const LongGameStats* worst = nullptr;
    for (const LongGameStats& s : stats) {
        if (s.step >= from && (!worst || s.live - 5LL * s.instances > worst->live - 5LL * worst->instances))
            worst = &s;
    }
    ASSERT_NE(worst, nullptr) << "no stats from step " << from;
    EXPECT_LE(worst->live, 5LL * worst->instances) << "at step " << worst->step;
}

void ExpectHeapWithin(const std::vector<LongGameStats>& stats, int32_t base, int32_t later, long long megabytes)
{
    const LongGameStats* before = LongGame_AtStep(stats, base);
    const LongGameStats* after = LongGame_AtStep(stats, later);
    ASSERT_TRUE(before && after) << "no stats at steps " << base << " and " << later;
    EXPECT_LE(after->heap - before->heap, megabytes * kMegabyte)
        << "heap " << before->heap << " at step " << base << ", " << after->heap << " at step " << later;
}

// Waves of 1,000 moving, colliding instances, all destroyed with
// instance_destroy(object) and made again every 10 steps; the game never
// calls gc_collect. Uncollected, each wave would add 1,000 live objects
// and about 0.85 MB.
TEST(LongGame, InstancesDestroyedInWavesAreCollectedWithoutGcCollect)
{
    if (kAddressChecked)
        GTEST_SKIP() << kCountsOnly;
    const RunResult run = RunLong(LongGameData(),
                                  {LongGame_Set(kLongSteps, 100), LongGame_Set(kLongWave, 1000),
                                   LongGame_Set(kLongWavePeriod, 10), LongGame_Set(kLongReport, 10)});
    const std::vector<LongGameStats> stats = LongGame_Stats(run.output);
    ASSERT_EQ(stats.size(), 10u) << run.output;
    EXPECT_EQ(stats.back().waves, 11);
    EXPECT_EQ(stats.back().instances, 1001);
    ExpectLiveWithinFiveTimesTheInstances(stats, 50);
    ExpectHeapWithin(stats, 20, 100, 2);
}

// A room of 301 instances: a game_save and a game_load every 10 steps up to
// step 100, each load replacing them all, then 50 steps without.
TEST(LongGame, InstancesThatLoadsReplaceAreCollectedWithoutGcCollect)
{
    if (kAddressChecked)
        GTEST_SKIP() << kCountsOnly;
    const RunResult run = RunLong(LongGameData(),
                                  {LongGame_Set(kLongSteps, 150), LongGame_Set(kLongWave, 300),
                                   LongGame_Set(kLongLoadPeriod, 10), LongGame_Set(kLongLoadUntil, 100),
                                   LongGame_Set(kLongReport, 10)});
    const std::vector<LongGameStats> stats = LongGame_Stats(run.output);
    ASSERT_EQ(stats.size(), 15u) << run.output;
    EXPECT_EQ(stats.back().loads, 10);
    ExpectLiveWithinFiveTimesTheInstances(stats, 60);
    ExpectHeapWithin(stats, 10, 150, 2);
}

// A game of 500 objects of two events each, 500 placed instances with
// creation code and 500 time lines of one moment, whose 300 movers are
// destroyed and made again every 25 steps while the game saves and loads
// itself every 10 steps, also in the step of a wave: it reaches WinMain's
// return with every code object freed and out of the list of all of them.
TEST(LongGame, ALargeGameOfWavesAndLoadsEndsFreeingEveryCodeObject)
{
    const RunResult run = RunLong(LongGameData(LongGameExtras{500, 500, 500}),
                                  {LongGame_Set(kLongSteps, 110), LongGame_Set(kLongWave, 300),
                                   LongGame_Set(kLongWavePeriod, 25), LongGame_Set(kLongLoadPeriod, 10),
                                   LongGame_Set(kLongLoadUntil, 100), LongGame_Set(kLongReport, 110)});
    const std::vector<LongGameStats> stats = LongGame_Stats(run.output);
    ASSERT_EQ(stats.size(), 1u) << run.output;
    EXPECT_EQ(stats[0].waves, 5);
    EXPECT_EQ(stats[0].loads, 10);
    EXPECT_GT(LongGame_EndingTime(run.output), 0) << run.output;
    const std::vector<std::string> codes = LongGame_Lines(run.output, "codes");
    ASSERT_EQ(codes.size(), 1u) << run.output;
    EXPECT_EQ(codes[0], "0 0");
}

struct SyncLine {
    int32_t round;
    std::string phase;
    int32_t threads;
    long long heap;
};

// Ten sync groups made in one step and destroyed in the next, three rounds,
// each begun once the one before has gone: its threads and memory are soon
// nearly gone, and then all gone, so that a destroyed group that keeps its
// thread or its buffers fails whichever round it is in.
TEST(LongGame, SyncGroupsDestroyedInOneStepLeaveNeitherThreadsNorMemory)
{
    const RunResult run = RunLong(LongGameData(), {LongGame_Set(kLongSteps, 1), LongGame_Set(kLongSyncRounds, 3)});
    std::vector<SyncLine> lines;
    for (const std::string& text : LongGame_Lines(run.output, "sync")) {
        SyncLine line{};
        char phase[16] = {};
        ASSERT_EQ(sscanf(text.c_str(), "%d %15s %d %lld", &line.round, phase, &line.threads, &line.heap), 4) << text;
        line.phase = phase;
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 12u) << run.output;
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const SyncLine& before = lines[4 * round];
        const SyncLine& made = lines[4 * round + 1];
        const SyncLine& after = lines[4 * round + 2];
        const SyncLine& returned = lines[4 * round + 3];
        ASSERT_EQ(returned.phase, "returned");
        EXPECT_GE(made.threads, before.threads + kLongSyncGroups);
        EXPECT_GE(made.heap, before.heap + 10 * kMegabyte);
        EXPECT_LE(after.threads, before.threads + kLongSyncThreadsLeft);
        EXPECT_LE(after.heap, before.heap + kLongSyncBytesLeft);
        EXPECT_LE(returned.threads, before.threads);
        EXPECT_LE(returned.heap, before.heap + kLongSyncReturnedBytes);
    }
}

}  // namespace long_game_e2e
