// Animation curves: evaluating a warm 100-point smooth channel (1,585
// samples) next to std::lower_bound and one interpolation over the same
// samples, and reading a 10 MB writer-made ACRV chunk.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Function/Function_Families.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Sequence/SequenceManager.h"
#include "Platform/MemoryManager.h"
#include "bench/support/QuietLoad.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

constexpr int kPoints = 100;
constexpr int kLookups = 1 << 16;
constexpr uint32_t kChunkBytes = 10u << 20;

std::vector<std::pair<float, float>> WavyPoints()
{
    std::mt19937 random(20261213);
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < kPoints; ++i)
        points.emplace_back(float(i) / (kPoints - 1), float(random() % 1000) / 10.0f);
    return points;
}

CAnimCurveChannel* WarmChannel()
{
    static CAnimCurveChannel* channel = [] {
        Bench_QuietLoad();
        auto* made = new CAnimCurveChannel();
        GC_AddRoot(made);
        made->type = ANIMCURVE_SMOOTH;
        std::vector<CCurvePoint*> points;
        for (const auto& [x, y] : WavyPoints()) {
            points.push_back(new CCurvePoint());
            points.back()->posx = x;
            points.back()->value = y;
        }
        made->SetPoints(points.data(), int32_t(points.size()));
        made->Evaluate(0.5f);
        made->Evaluate(0.5f);
        return made;
    }();
    return channel;
}

// Positions spread over 0..1 in an order the branch predictor cannot learn.
const std::vector<float>& Lookups()
{
    static const std::vector<float> xs = [] {
        std::mt19937 random(7);
        std::vector<float> values(kLookups);
        for (float& x : values)
            x = float(random() % 100000) / 100000.0f;
        return values;
    }();
    return xs;
}

void BM_ChannelEvaluate(benchmark::State& state)
{
    CAnimCurveChannel* channel = WarmChannel();
    if (channel->cache.size() != 1585)
        state.SkipWithError("unexpected sample count");
    const std::vector<float>& xs = Lookups();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float x : xs)
            sum += channel->Evaluate(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_ChannelEvaluate);

// The floor: the same samples searched with std::lower_bound, one lerp.
void BM_LowerBoundLerp(benchmark::State& state)
{
    const std::vector<CurveSample> samples = WarmChannel()->cache;
    const std::vector<float>& xs = Lookups();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float x : xs) {
            auto b = std::lower_bound(samples.begin() + 1, samples.end() - 1, x,
                                      [](const CurveSample& s, float value) { return s.x < value; });
            const CurveSample& a = *(b - 1);
            sum += a.x == b->x ? a.y : a.y + (x - a.x) / (b->x - a.x) * (b->y - a.y);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_LowerBoundLerp);

// Named curves of one 100-point bezier channel each, filling 10 MB.
const std::vector<uint8_t>& CurveGame()
{
    static const std::vector<uint8_t> bytes = [] {
        lxdata::AnimCurveChannelDesc channel;
        channel.type = 2;
        for (const auto& [x, y] : WavyPoints())
            channel.points.push_back({x, y, -0.01f, 0, 0.01f, 0});
        const uint32_t curveBytes = 4 + 12 + 16 + 24 * kPoints;
        std::vector<std::optional<lxdata::AnimCurveDesc>> curves(kChunkBytes / curveBytes);
        for (size_t i = 0; i < curves.size(); ++i)
            curves[i] = lxdata::AnimCurveDesc{"curve" + std::to_string(i), {channel}};
        lxdata::GameDataFile file;
        file.Add("GEN8", lxdata::BuildGameHeader({})).Add("OPTN", lxdata::BuildOptions({}));
        file.Add("ACRV", lxdata::BuildAnimCurves(curves));
        file.AddStringTable();
        return file.Build();
    }();
    return bytes;
}

void BM_LoadAnimCurves(benchmark::State& state)
{
    Runner_SetBuiltinRegistrar(InitLXLFunctions);
    Bench_QuietLoad();
    const std::vector<uint8_t>& game = CurveGame();
    auto* data = static_cast<uint8_t*>(LX_ALLOC(game.size(), false));
    auto prepare = [&] {
        memcpy(data, game.data(), game.size());
        GameData_PreScan(data, uint32_t(game.size()));
    };
    auto release = [] {
        Sequence_FreeAll();
        GC_Collect(GC_LOAD_GENERATION);
        GC_WaitForThread();
        GameData_Free();
        Function_FreeTable();
        g_pGlobalObject = nullptr;
    };
    // The first load also grows the collector's table and the heap.
    prepare();
    LoadGameData();
    release();
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        benchmark::DoNotOptimize(LoadGameData());
        state.PauseTiming();
        release();
        state.ResumeTiming();
    }
    MemoryManager_Free(data);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(game.size()));
}
BENCHMARK(BM_LoadAnimCurves)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
