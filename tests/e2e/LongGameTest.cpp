// Long and large games run through the frame loop by the long test game
// (tests/e2e_game/LongGame.h), unpaced, with the offscreen window and the
// silent sound output: instances that die together are collected without
// gc_collect, a game of many code objects ends in time linear in them, and
// sync groups destroyed in one step neither hold it nor leave their threads
// behind. The schedules are the long games' own, shortened: a wave every 100
// steps rather than every 500, and the big figures left to the benchmarks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Object.h"
#include "RunnerProcess.h"
#include "tests/e2e_game/LongGame.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace long_game_e2e {

using namespace lxdata;

constexpr int32_t kOtherOutsideRoom = 0;
constexpr int64_t kMegabyte = 1 << 20;
// The figures of amounts and times are the optimised runner's: under the
// address checker only the games that show its reports run.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressChecked = true;
#else
constexpr bool kAddressChecked = false;
#endif
constexpr const char* kFiguresOnly = "figures of the optimised runner";

ObjectEventDesc On(int32_t type, int32_t subtype, LongGameRow row)
{
    return {type, subtype, row};
}

ObjectDesc Invisible(const std::string& name, std::vector<ObjectEventDesc> events)
{
    ObjectDesc object;
    object.name = name;
    object.visible = false;
    object.events = std::move(events);
    return object;
}

// An 8 x 8 box the movers collide by.
SpriteDesc Box()
{
    SpriteDesc sprite;
    sprite.name = "spr_box";
    sprite.width = sprite.height = 8;
    sprite.bboxRight = sprite.bboxBottom = 7;
    return sprite;
}

struct Extras {
    // Objects of two events each that nothing ever makes.
    int32_t idleObjects = 0;
    // Instances placed in the room, each with a creation code.
    int32_t placed = 0;
    // Time lines of one moment each.
    int32_t timeLines = 0;
};

// Object 0 the controller, placed as 100001; object 1 the mover; object 2
// of the placed instances; then the idle objects.
std::vector<uint8_t> Game(const Extras& extras = {})
{
    ObjectsDesc objects;
    objects.objects.push_back(Invisible(
        "controller", {On(EVENT_CREATE, 0, LONG_ROW_CONTROL_CREATE), On(EVENT_STEP, 0, LONG_ROW_CONTROL_STEP)}));
    ObjectDesc mover = Invisible("mover",
                                 {On(EVENT_CREATE, 0, LONG_ROW_MOVER_CREATE),
                                  On(EVENT_COLLISION, kLongMoverObject, LONG_ROW_MOVER_COLLISION),
                                  On(EVENT_OTHER, kOtherOutsideRoom, LONG_ROW_MOVER_OUTSIDE)});
    mover.sprite = 0;
    objects.objects.push_back(mover);
    objects.objects.push_back(Invisible("plain", {}));
    ObjectDesc idle = Invisible("idle", {On(EVENT_CREATE, 0, LONG_ROW_NOTHING), On(EVENT_STEP, 0, LONG_ROW_NOTHING)});
    // Lists of the event types up to the step's only.
    idle.eventTypes = EVENT_STEP + 1;
    objects.objects.resize(objects.objects.size() + size_t(extras.idleObjects), idle);
    RoomDesc room;
    room.name = "room";
    LayerDesc layer;
    layer.name = "Instances";
    layer.id = 1;
    for (int32_t i = 0; i <= extras.placed; ++i) {
        RoomInstanceDesc instance;
        instance.id = 100001 + i;
        instance.object = i == 0 ? 0 : 2;
        instance.creationCode = i == 0 ? -1 : LONG_ROW_NOTHING;
        room.instances.push_back(instance);
        layer.instances.push_back(instance.id);
    }
    room.layers = {layer};
    std::vector<std::optional<TimeLineDesc>> timeLines;
    for (int32_t i = 0; i < extras.timeLines; ++i) {
        TimeLineDesc timeLine;
        timeLine.name = "tl" + std::to_string(i);
        timeLine.moments = {{0, LONG_ROW_NOTHING}};
        timeLines.push_back(timeLine);
    }
    GameHeaderDesc header;
    header.gameSpeed = 0.0f;
    header.windowWidth = 64;
    header.windowHeight = 48;
    header.lastInstanceId = 100001 + extras.placed;
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader(header)).Add("OPTN", BuildOptions({}));
    file.Add("SPRT", BuildSprites({Box()}));
    file.Add("OBJT", BuildObjects(objects)).Add("ROOM", BuildRooms({room}));
    if (!timeLines.empty())
        file.Add("TMLN", BuildTimeLines(timeLines));
    file.AddStringTable();
    return file.Build();
}

// The game with its schedule ("NAME=value" entries of LongGame.h).
RunResult RunLong(const std::vector<uint8_t>& game, const std::vector<std::string>& schedule)
{
    TempFolder folder;
    EXPECT_TRUE(WriteFile(folder.File("game.win"), game));
    std::vector<std::string> environment = {"SDL_AUDIODRIVER=lx-no-such-driver"};
    environment.insert(environment.end(), schedule.begin(), schedule.end());
    return RunExecutable(LX_LONG_GAME_PATH, folder, {"-game", "game.win"}, environment);
}

std::string Set(const char* name, int32_t value)
{
    return std::string(name) + "=" + std::to_string(value);
}

// The lines that begin with the word, without it.
std::vector<std::string> LinesOf(const std::string& output, const std::string& word)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(word + " ", 0) == 0)
            lines.push_back(line.substr(word.size() + 1));
    }
    return lines;
}

struct Stats {
    int32_t step;
    long long live;
    int32_t instances;
    long long heap;
    int32_t waves, loads;
};

std::vector<Stats> StatsLines(const std::string& output)
{
    std::vector<Stats> stats;
    for (const std::string& line : LinesOf(output, "stats")) {
        Stats s{};
        if (sscanf(line.c_str(), "%d %lld %d %lld %d %d", &s.step, &s.live, &s.instances, &s.heap, &s.waves,
                   &s.loads) == 6)
            stats.push_back(s);
    }
    return stats;
}

const Stats* AtStep(const std::vector<Stats>& stats, int32_t step)
{
    for (const Stats& s : stats) {
        if (s.step == step)
            return &s;
    }
    return nullptr;
}

// From the step on, the live objects stay within five times the instances.
void ExpectLiveWithinFiveTimesTheInstances(const std::vector<Stats>& stats, int32_t from)
{
    const Stats* worst = nullptr;
    for (const Stats& s : stats) {
        if (s.step >= from && (!worst || s.live - 5LL * s.instances > worst->live - 5LL * worst->instances))
            worst = &s;
    }
    ASSERT_NE(worst, nullptr) << "no stats from step " << from;
    EXPECT_LE(worst->live, 5LL * worst->instances) << "at step " << worst->step;
}

void ExpectHeapWithin(const std::vector<Stats>& stats, int32_t base, int32_t later, long long megabytes)
{
    const Stats* before = AtStep(stats, base);
    const Stats* after = AtStep(stats, later);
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
        const RunResult run = RunLong(
            Game(), {Set(kLongSteps, 400), Set(kLongWave, wave), Set(kLongWavePeriod, 50), Set(kLongReport, 25)});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::vector<Stats> stats = StatsLines(run.output);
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
    const RunResult run = RunLong(Game(),
                                  {Set(kLongSteps, 400), Set(kLongWave, 1000), Set(kLongLoadPeriod, 20),
                                   Set(kLongLoadUntil, 200), Set(kLongReport, 20)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<Stats> stats = StatsLines(run.output);
    ASSERT_FALSE(stats.empty()) << run.output;
    EXPECT_EQ(stats.back().loads, 10);
    ExpectLiveWithinFiveTimesTheInstances(stats, 300);
    ExpectHeapWithin(stats, 20, 400, 6);
}

// Both kinds of death at once, small enough for the address checker, which
// reports through the output and the exit code.
TEST(LongGame, WavesAndLoadsTogetherRunClean)
{
    const RunResult run = RunLong(Game(),
                                  {Set(kLongSteps, 300), Set(kLongWave, 300), Set(kLongWavePeriod, 50),
                                   Set(kLongLoadPeriod, 20), Set(kLongLoadUntil, 280), Set(kLongReport, 50)});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
    const std::vector<Stats> stats = StatsLines(run.output);
    ASSERT_EQ(stats.size(), 6u) << run.output;
    EXPECT_EQ(stats.back().waves, 7);
    EXPECT_EQ(stats.back().loads, 14);
    ExpectLiveWithinFiveTimesTheInstances(stats, 150);
}

// Microseconds from the step that ended the game to WinMain's return.
long long EndingTime(const RunResult& run)
{
    const std::vector<std::string> ended = LinesOf(run.output, "ended");
    return ended.size() == 1 ? std::stoll(ended[0]) : -1;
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
        const RunResult run = RunLong(Game(Extras{count, count, count}), {Set(kLongSteps, 10)});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        times[size] = EndingTime(run);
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
    const RunResult run = RunLong(Game(), {Set(kLongSteps, 1), Set(kLongSyncRounds, 3)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<SyncLine> lines;
    for (const std::string& text : LinesOf(run.output, "sync")) {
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
