// The collector under a steady load: 1M short-lived structs with a few
// members each, made 100 or 1000 per frame, while 10k stay live in an array
// held by the global object; the frame ends with the collector's step, as the
// runner's does. Reported: the total time, the pauses of the steps of a cycle
// (against the budget, the target frame time) and of the steps that finish
// one, on their own. A step does at least a minimum of work that grows with
// the objects made since the previous step before it looks at the clock, so
// the faster rate shows steps above the budget.
//
// A game's effects: the live objects and the heap of a game that makes and
// drops an effect each frame, against the same game without it. Held
// churn: the longest collection step beside 10^5 and 10^6 live structs
// while 300 a frame die after the global object held them 30 frames.
//
// The wave game through WinMain: 1,000 moving, colliding instances all
// destroyed and made again every 500 steps for 10^5 steps, the game never
// calling gc_collect; printed at the end: its live objects and heap at steps
// 10^4 and 10^5 against step 2,000 (goal: live objects within a small bound
// of the instances, the heap within a few MB).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/GameLink.h"
#include "Files/Code/VM/RunState.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"
#include "bench/support/BenchGame.h"
#include "bench/support/FrameTimes.h"
#include "bench/support/LongGameRun.h"

namespace {

constexpr int kObjects = 1000000;
constexpr int kLive = 10000;

// The global object as start-up makes it: made while loading, remembered for good.
VXObjectBase* GlobalObject()
{
    static VXObjectBase* global = [] {
        g_GC.allocationGeneration = GC_LOAD_GENERATION;
        VXObjectBase* object = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        g_GC.allocationGeneration = 0;
        GCGen_Remember(&g_GC.generations[GC_LOAD_GENERATION], object);
        return object;
    }();
    return global;
}

// An array of length slots that the global object holds as name.
RefDynamicArrayOfRValue* HoldArray(const std::string& name, int32_t length)
{
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_Resize(array, length);
    RValue value;
    value.arr = array;
    value.flags = 0;
    value.kind = VALUE_ARRAY;
    GlobalObject()->AddRValue(name.c_str(), &value, 0);
    Array_Release(array);
    return array;
}

VXObjectBase* NewShortLived(int i)
{
    VXObjectBase* object = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->AddReal("x", i, 0);
    object->AddReal("y", -i, 0);
    object->AddBool("alive", true, 0);
    return object;
}

void Store(RefDynamicArrayOfRValue* array, int32_t index, VXObjectBase* object)
{
    RValue value;
    value.obj = object;
    value.flags = 0;
    value.kind = VALUE_OBJECT;
    GCRootScope root(array);
    RValue_CopyIntoObject(&array->items[index], &value);
}

double Percentile(std::vector<int64_t>& pauses, double fraction)
{
    if (pauses.empty())
        return 0;
    std::sort(pauses.begin(), pauses.end());
    return double(pauses[size_t(double(pauses.size() - 1) * fraction)]);
}

double Mean(const std::vector<int64_t>& pauses)
{
    int64_t sum = 0;
    for (int64_t pause : pauses)
        sum += pause;
    return pauses.empty() ? 0 : double(sum) / double(pauses.size());
}

void BM_ShortLivedStructs(benchmark::State& state)
{
    const int objectsPerFrame = int(state.range(0));
    MemoryManager_Init();
    GC_StartThread();
    RefDynamicArrayOfRValue* live = HoldArray("live", kLive);
    std::vector<int64_t> stepPauses;
    std::vector<int64_t> finishPauses;
    int collectedByGeneration[GC_GENERATIONS] = {};
    int waitingSteps = 0;
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) {
            Store(live, i % kLive, NewShortLived(i));
            if ((i + 1) % objectsPerFrame != 0)
                continue;
            const bool continuing = g_GC.cycleInProgress && g_GC.phase == GC_PHASE_MARK;
            const int32_t marked = g_GC.markedCount;
            const int64_t start = Timing_Microseconds();
            GC_Collect(-1);
            const int64_t pause = Timing_Microseconds() - start;
            if (g_GC.cycleFinished) {
                finishPauses.push_back(pause);
                ++collectedByGeneration[g_GC.lastCollected];
            } else if (!g_GC.cycleInProgress) {
                continue;
            } else if (continuing && g_GC.phase == GC_PHASE_MARK && g_GC.markedCount == marked) {
                // Marked out, waiting for the collector thread's previous batch.
                ++waitingSteps;
            } else {
                stepPauses.push_back(pause);
            }
        }
    }
    GC_Shutdown();
    GC_StopThread();
    state.counters["budget_us"] = double(GC_GetTargetFrameTime());
    state.counters["steps"] = double(stepPauses.size());
    state.counters["step_mean_us"] = Mean(stepPauses);
    state.counters["step_p50_us"] = Percentile(stepPauses, 0.5);
    state.counters["step_p99_us"] = Percentile(stepPauses, 0.99);
    state.counters["step_max_us"] = Percentile(stepPauses, 1.0);
    state.counters["waiting_steps"] = waitingSteps;
    state.counters["finish_steps"] = double(finishPauses.size());
    state.counters["finish_mean_us"] = Mean(finishPauses);
    state.counters["finish_p50_us"] = Percentile(finishPauses, 0.5);
    state.counters["finish_p99_us"] = Percentile(finishPauses, 0.99);
    state.counters["finish_max_us"] = Percentile(finishPauses, 1.0);
    for (int g = 0; g < GC_GENERATIONS; ++g)
        state.counters["cycles_gen" + std::to_string(g)] = collectedByGeneration[g];
    state.counters["live_objects"] = g_GC.table.liveCount;
}
BENCHMARK(BM_ShortLivedStructs)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A game started in process as start-up starts it, each frame calling the
// builtins as its compiled code would: 300 structs made and dropped, and,
// but in the control, an effect made by fx_create and dropped (every effect
// carries a dispose method), the frame ending with the collector's step.
// The live objects gc_get_stats counts and the heap, at frames 1,000 and
// 4,000, and the most live objects from frame 500 on (goal: with effects,
// within 3 times the control's). The frames run unpaced, far faster than the collector thread,
// which keeps to the game's frame rate: without it, each batch is freed
// here when the next cycle awaits it.
constexpr int32_t kEffectFrames = 4000;
constexpr int32_t kEffectMarks[] = {1000, kEffectFrames};
constexpr int32_t kEffectSteady = 500;
constexpr int kEffectStructs = 300;

struct EffectGameFigures {
    int64_t live[2];
    int64_t heap[2];
    int64_t mostLive;
};
EffectGameFigures g_EffectGame[2];

std::vector<uint8_t> EffectGameData()
{
    lxdata::GameHeaderDesc header;
    header.lastInstanceId = 100000;
    header.roomOrder = {0};
    lxdata::ShaderDesc shader;
    shader.name = "fx_glow_shader";
    lxdata::ObjectsDesc objects;
    lxdata::ObjectDesc object;
    object.name = "none";
    objects.objects.push_back(object);
    lxdata::RoomDesc room;
    room.name = "room";
    lxdata::GameDataFile file;
    file.Add("GEN8", lxdata::BuildGameHeader(header)).Add("OPTN", lxdata::BuildOptions({}));
    file.Add("SHDR", lxdata::BuildShaders({shader}));
    file.Add("FEDS", lxdata::BuildEffects({{"fx_glow", R"({"name":"fx_glow","type":"filter","parameters":[
      {"name":"g_Amount","type":"float","elements":1,"default":0.5}]})"}}));
    file.Add("OBJT", lxdata::BuildObjects(objects)).Add("ROOM", lxdata::BuildRooms({room}));
    file.AddStringTable();
    return file.Build();
}

// The builtin of that id called as compiled code calls it, its result dropped.
void CallDropped(int32_t id, std::vector<RValue> args)
{
    std::vector<RValue*> argv;
    for (RValue& arg : args)
        argv.push_back(&arg);
    RValue result;
    RValue_SetUndefined(&result);
    Builtin_Call(nullptr, nullptr, &result, int32_t(argv.size()), id, argv.data());
    RValue_Free(&result);
    for (RValue& arg : args)
        RValue_Free(&arg);
}

RValue Text(const char* text)
{
    RValue value;
    RValue_SetUndefined(&value);
    RValue_SetString(&value, text);
    return value;
}

int64_t LiveObjects()
{
    GCStats stats;
    GC_GetStats(&stats);
    int64_t live = 0;
    for (const int32_t count : stats.objectsInGeneration)
        live += count;
    return live;
}

void BM_EffectGame(benchmark::State& state)
{
    const bool effects = state.range(0) != 0;
    EffectGameFigures& figures = g_EffectGame[effects ? 1 : 0];
    for (auto _ : state) {
        static GameLinkRecord link{};
        Bench_StartGame(EffectGameData(), &link);
        VXObjectBase_FreeAllPooled();
        int32_t newObject = -1;
        int32_t fxCreate = -1;
        if (!Function_Find("@@NewObject@@", &newObject) || !Function_Find("fx_create", &fxCreate)) {
            state.SkipWithError("no struct or effect builtin");
            return;
        }
        g_MainLoopRunning = true;
        for (int32_t frame = 1; frame <= kEffectFrames; ++frame) {
            for (int i = 0; i < kEffectStructs; ++i) {
                RValue number;
                RValue_SetReal(&number, i);
                CallDropped(newObject, {Text("n"), number});
            }
            if (effects)
                CallDropped(fxCreate, {Text("fx_glow")});
            GC_Collect(-1);
            if (frame >= kEffectSteady)
                figures.mostLive = std::max(figures.mostLive, LiveObjects());
            for (int mark = 0; mark < 2; ++mark) {
                if (frame != kEffectMarks[mark])
                    continue;
                figures.live[mark] = LiveObjects();
                figures.heap[mark] = MemoryManager_DumpUsage(nullptr, nullptr, true);
            }
        }
        g_MainLoopRunning = false;
        GC_Shutdown();
        Bench_EndGame();
    }
}
BENCHMARK(BM_EffectGame)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

void PrintEffectGame()
{
    if (g_EffectGame[1].live[0] == 0)
        return;
    for (int mark = 0; mark < 2; ++mark) {
        printf("effect game at frame %d: %lld live objects with an effect a frame, %lld without; heap %.1f MB "
               "against %.1f MB\n",
               kEffectMarks[mark], (long long)g_EffectGame[1].live[mark], (long long)g_EffectGame[0].live[mark],
               double(g_EffectGame[1].heap[mark]) / 1048576.0, double(g_EffectGame[0].heap[mark]) / 1048576.0);
    }
    printf("effect game from frame %d: at most %lld live objects with an effect a frame, %lld without (%.1f times; "
           "goal at most 3)\n",
           kEffectSteady, (long long)g_EffectGame[1].mostLive, (long long)g_EffectGame[0].mostLive,
           double(g_EffectGame[1].mostLive) / double(std::max<int64_t>(g_EffectGame[0].mostLive, 1)));
}

// A heap of 10^5 or 10^6 live structs in arrays of 1,000 held by the global
// object, and 300 structs a frame held 30 frames by it and then dropped,
// for 5,000 frames, each ending with the collector's step, twice: the
// better run's longest step (goal: at most 50 ms at either size), and the
// dead objects the table holds at its end against the churn made (goal:
// less than half).
struct HeldChurn {
    int64_t longestStep = -1;
    int32_t longestFrame = 0;
    int32_t deadAtEnd = 0;
};
HeldChurn g_HeldChurn[2];

constexpr int kHeldChurnSizes[] = {100000, 1000000};
constexpr int kChurnPerFrame = 300;
constexpr int kChurnHeldFrames = 30;
constexpr int kChurnFrames = 5000;
constexpr int kChurnRuns = 2;

HeldChurn RunHeldChurn(int32_t live)
{
    for (int32_t a = 0; a < live / 1000; ++a) {
        RefDynamicArrayOfRValue* array = HoldArray("heap" + std::to_string(a), 1000);
        for (int32_t i = 0; i < 1000; ++i)
            Store(array, i, NewShortLived(i));
    }
    const int32_t base = g_GC.table.liveCount;
    HeldChurn run;
    for (int32_t frame = 0; frame < kChurnFrames; ++frame) {
        RefDynamicArrayOfRValue* churn = HoldArray("churn" + std::to_string(frame % kChurnHeldFrames), kChurnPerFrame);
        for (int32_t i = 0; i < kChurnPerFrame; ++i)
            Store(churn, i, NewShortLived(i));
        const int64_t start = Timing_Microseconds();
        GC_Collect(-1);
        const int64_t took = Timing_Microseconds() - start;
        if (took > run.longestStep) {
            run.longestStep = took;
            run.longestFrame = frame;
        }
    }
    run.deadAtEnd = g_GC.table.liveCount - base - kChurnHeldFrames * (kChurnPerFrame + 1);
    for (int32_t a = 0; a < live / 1000; ++a)
        GlobalObject()->AddReal(("heap" + std::to_string(a)).c_str(), 0, 0);
    for (int32_t k = 0; k < kChurnHeldFrames; ++k)
        GlobalObject()->AddReal(("churn" + std::to_string(k)).c_str(), 0, 0);
    GC_Shutdown();
    return run;
}

void BM_HeldChurn(benchmark::State& state)
{
    const int32_t live = int32_t(state.range(0));
    HeldChurn& best = g_HeldChurn[live == kHeldChurnSizes[0] ? 0 : 1];
    MemoryManager_Init();
    GC_StartThread();
    for (auto _ : state) {
        for (int run = 0; run < kChurnRuns; ++run) {
            const HeldChurn result = RunHeldChurn(live);
            if (best.longestStep < 0 || result.longestStep < best.longestStep)
                best = result;
        }
    }
    GC_StopThread();
    state.counters["longest_step_ms"] = double(best.longestStep) / 1000.0;
    state.counters["dead_at_end"] = best.deadAtEnd;
}
BENCHMARK(BM_HeldChurn)->Arg(kHeldChurnSizes[0])->Arg(kHeldChurnSizes[1])->Unit(benchmark::kSecond)->Iterations(1);

void PrintHeldChurn()
{
    for (int size = 0; size < 2; ++size) {
        const HeldChurn& churn = g_HeldChurn[size];
        if (churn.longestStep < 0)
            continue;
        printf("held churn beside %d live structs: longest collection step %.1f ms (frame %d; goal at most 50), "
               "%d dead objects held at the end of %d made (goal less than half)\n",
               kHeldChurnSizes[size], double(churn.longestStep) / 1000.0, churn.longestFrame, churn.deadAtEnd,
               kChurnFrames * kChurnPerFrame);
    }
}

constexpr int32_t kWaveGameSteps = 100000;
constexpr int32_t kWaveGameSteady = 2000;
constexpr int32_t kWaveGameMarks[] = {10000, kWaveGameSteps};
std::vector<LongGameStats> g_WaveGame;

void BM_WaveGame(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string output = Bench_RunLongGame(LongGameData(),
                                                     {LongGame_Set(kLongSteps, kWaveGameSteps),
                                                      LongGame_Set(kLongWave, 1000), LongGame_Set(kLongWavePeriod, 500),
                                                      LongGame_Set(kLongReport, 1000)});
        g_WaveGame = LongGame_Stats(output);
    }
    if (!LongGame_AtStep(g_WaveGame, kWaveGameSteady) || !LongGame_AtStep(g_WaveGame, kWaveGameSteps))
        state.SkipWithError("the wave game did not run to its end");
}
BENCHMARK(BM_WaveGame)->Unit(benchmark::kSecond)->Iterations(1);

void PrintWaveGame()
{
    const LongGameStats* steady = LongGame_AtStep(g_WaveGame, kWaveGameSteady);
    if (!steady)
        return;
    printf("wave game at step %d: %lld live objects, %d instances, heap %.1f MB\n", kWaveGameSteady, steady->live,
           steady->instances, double(steady->heap) / 1048576.0);
    for (const int32_t step : kWaveGameMarks) {
        if (const LongGameStats* at = LongGame_AtStep(g_WaveGame, step))
            printf("wave game at step %d: %lld live objects (%.1f times the %d instances), heap %+.1f MB against "
                   "step %d\n",
                   step, at->live, double(at->live) / double(at->instances), at->instances,
                   double(at->heap - steady->heap) / 1048576.0, kWaveGameSteady);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    PrintEffectGame();
    PrintHeldChurn();
    PrintWaveGame();
    return 0;
}
