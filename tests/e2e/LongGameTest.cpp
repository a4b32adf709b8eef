// Long and large games run through the frame loop by the long test game
// (tests/e2e_game/LongGame.h), unpaced, with the offscreen window and the
// silent sound output: instances that die together are collected without
// gc_collect, a game of many code objects ends in time linear in them, and
// sync groups destroyed in one step neither hold it nor leave their threads
// behind. The schedules are the long games' own, shortened to a wave every
// 50 steps rather than every 500; the benchmarks run them at length.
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
// The figures of amounts and times are the optimised runner's: under the
// address checker only the games that show its reports run.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressChecked = true;
#else
constexpr bool kAddressChecked = false;
#endif
constexpr const char* kFiguresOnly = "figures of the optimised runner";

// The game with its schedule ("NAME=value" entries of LongGame.h).
RunResult RunLong(const std::vector<uint8_t>& game, const std::vector<std::string>& schedule)
{
    TempFolder folder;
    EXPECT_TRUE(WriteFile(folder.File("game.win"), game));
    std::vector<std::string> environment = {"SDL_AUDIODRIVER=lx-no-such-driver"};
    environment.insert(environment.end(), schedule.begin(), schedule.end());
    return RunExecutable(LX_LONG_GAME_PATH, folder, {"-game", "game.win"}, environment);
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

// Waves of 1,000 and of 300 moving, colliding instances, all destroyed with
// instance_destroy(object) and made again every 50 steps; the game never
// calls gc_collect.
TEST(LongGame, InstancesDestroyedInWavesAreCollectedWithoutGcCollect)
{
    if (kAddressChecked)
        GTEST_SKIP() << kFiguresOnly;
    for (const int32_t wave : {1000, 300}) {
        SCOPED_TRACE(wave);
        const RunResult run = RunLong(LongGameData(),
                                      {LongGame_Set(kLongSteps, 400), LongGame_Set(kLongWave, wave),
                                       LongGame_Set(kLongWavePeriod, 50), LongGame_Set(kLongReport, 25)});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::vector<LongGameStats> stats = LongGame_Stats(run.output);
        ASSERT_EQ(stats.size(), 16u) << run.output;
        EXPECT_EQ(stats.back().waves, 9);
        EXPECT_EQ(stats.back().instances, wave + 1);
        ExpectLiveWithinFiveTimesTheInstances(stats, 200);
        ExpectHeapWithin(stats, 100, 400, 6);
    }
}

// A game_save and a game_load every 20 steps for 200 steps in a room of
// 1,001 instances, each load replacing them all, then 200 steps without.
TEST(LongGame, InstancesThatLoadsReplaceAreCollectedWithoutGcCollect)
{
    if (kAddressChecked)
        GTEST_SKIP() << kFiguresOnly;
    const RunResult run = RunLong(LongGameData(),
                                  {LongGame_Set(kLongSteps, 400), LongGame_Set(kLongWave, 1000),
                                   LongGame_Set(kLongLoadPeriod, 20), LongGame_Set(kLongLoadUntil, 200),
                                   LongGame_Set(kLongReport, 20)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<LongGameStats> stats = LongGame_Stats(run.output);
    ASSERT_FALSE(stats.empty()) << run.output;
    EXPECT_EQ(stats.back().loads, 10);
    ExpectLiveWithinFiveTimesTheInstances(stats, 300);
    ExpectHeapWithin(stats, 20, 400, 6);
}

// Both kinds of death at once, small enough for the address checker, which
// reports through the output and the exit code.
TEST(LongGame, WavesAndLoadsTogetherRunClean)
{
    const RunResult run = RunLong(LongGameData(),
                                  {LongGame_Set(kLongSteps, 300), LongGame_Set(kLongWave, 300),
                                   LongGame_Set(kLongWavePeriod, 50), LongGame_Set(kLongLoadPeriod, 20),
                                   LongGame_Set(kLongLoadUntil, 280), LongGame_Set(kLongReport, 50)});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
    const std::vector<LongGameStats> stats = LongGame_Stats(run.output);
    ASSERT_EQ(stats.size(), 6u) << run.output;
    EXPECT_EQ(stats.back().waves, 7);
    EXPECT_EQ(stats.back().loads, 14);
    ExpectLiveWithinFiveTimesTheInstances(stats, 150);
}

// Games of 2,000 and of 20,000 code objects of each kind that the end
// frees: objects of two events each, placed instances with creation code,
// and time lines of one moment.
TEST(LongGame, EndingAGameCostsInProportionToItsCodeObjects)
{
    if (kAddressChecked)
        GTEST_SKIP() << kFiguresOnly;
    long long times[2] = {};
    for (int size = 0; size < 2; ++size) {
        const int32_t count = size == 0 ? 2000 : 20000;
        const RunResult run = RunLong(LongGameData(LongGameExtras{count, count, count}),
                                      {LongGame_Set(kLongSteps, 10)});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        times[size] = LongGame_EndingTime(run.output);
        ASSERT_GT(times[size], 0) << run.output;
    }
    EXPECT_LE(times[1], 15 * times[0]) << "2,000 end in " << times[0] << " us, 20,000 in " << times[1] << " us";
}

struct SyncLine {
    int32_t round;
    std::string phase;
    long long microseconds;
    int32_t threads;
    long long heap;
};

// Ten sync groups made in one step and destroyed in the next, three rounds.
TEST(LongGame, SyncGroupsDestroyedInOneStepNeitherHoldItNorStay)
{
    const RunResult run = RunLong(LongGameData(), {LongGame_Set(kLongSteps, 1), LongGame_Set(kLongSyncRounds, 3)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<SyncLine> lines;
    for (const std::string& text : LongGame_Lines(run.output, "sync")) {
        SyncLine line{};
        char phase[16] = {};
        ASSERT_EQ(sscanf(text.c_str(), "%d %15s %lld %d %lld", &line.round, phase, &line.microseconds, &line.threads,
                         &line.heap),
                  5)
            << text;
        line.phase = phase;
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 12u) << run.output;
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const SyncLine& before = lines[4 * round];
        const SyncLine& made = lines[4 * round + 1];
        const SyncLine& destroyed = lines[4 * round + 2];
        const SyncLine& after = lines[4 * round + 3];
        ASSERT_EQ(after.phase, "after");
        EXPECT_GE(made.threads, before.threads + kLongSyncGroups);
        EXPECT_GE(made.heap, before.heap + 10 * kMegabyte);
        EXPECT_LE(destroyed.microseconds, 5000);
        EXPECT_LE(after.threads, before.threads + 1);
        EXPECT_LE(after.heap, before.heap + 2 * kMegabyte);
    }
}

}  // namespace long_game_e2e
