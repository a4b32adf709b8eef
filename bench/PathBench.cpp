// The grid search on a 1000 x 1000 grid with 30% blocked cells, corner to
// corner with diagonals, next to a breadth-first search of the Boost Graph
// Library over the same 8-connected grid graph (built once, outside the
// timed loop); positions along a long smooth path; smooth paths of 10^4
// and 10^5 points built a point at a time, then read once; smooth trails of
// 10^3 and 10^4 points read after every point, whose cost should grow with
// the points (within 15x for 10x); potential routes of 3,000 and 30,000
// steps through a free room, whose cost should grow with the steps alone;
// a potential route 1,200 pixels to a goal inside a 40 x 40 wall, which
// should fail within 20x of the time a free route as far takes; and the
// first length read of a smooth closed zigzag of 1,000 points with legs of
// 100,000 pixels, read from the PATH chunk at precision 16 against 8 (goal:
// within 3x, the same length within 1%).
#include <benchmark/benchmark.h>

#include <boost/graph/breadth_first_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/visitors.hpp>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "Files/Object/Instance.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Path/MotionPlanning.h"
#include "Files/Path/MotionPlanning_Grid.h"
#include "Files/Path/Path.h"
#include "Files/Path/Path_Load.h"
#include "Files/Path/Path_Table.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"
#include "bench/support/FrameTimes.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

constexpr int32_t kSide = 1000;
constexpr int32_t kCell = 4;

// Blocked cells at random, the two corners and their neighbours kept free.
std::vector<bool> BlockedCells()
{
    std::mt19937 random(20261213);
    std::vector<bool> blocked(size_t(kSide) * kSide);
    for (size_t i = 0; i < blocked.size(); ++i)
        blocked[i] = random() % 100 < 30;
    for (int32_t h : {0, 1, kSide - 2, kSide - 1})
        for (int32_t v : {0, 1, kSide - 2, kSide - 1})
            blocked[size_t(h) * kSide + size_t(v)] = false;
    return blocked;
}

int32_t MakeGrid(const std::vector<bool>& blocked)
{
    const int32_t grid = MP_GridCreate(0, 0, kSide, kSide, kCell, kCell);
    for (int32_t h = 0; h < kSide; ++h)
        for (int32_t v = 0; v < kSide; ++v)
            if (blocked[size_t(h) * kSide + size_t(v)])
                MP_GridAddCell(grid, h, v);
    return grid;
}

void BM_GridPath(benchmark::State& state)
{
    const int32_t grid = MakeGrid(BlockedCells());
    CPath path;
    const int32_t far = kSide * kCell - 1;
    for (auto _ : state) {
        const bool found = MP_GridPathByIndex(grid, &path, 1, 1, far, far, true);
        benchmark::DoNotOptimize(found);
        if (!found)
            state.SkipWithError("no route");
    }
    state.counters["points"] = path.GetCount();
    MP_GridFreeAll();
}
BENCHMARK(BM_GridPath)->Unit(benchmark::kMillisecond);

using GridGraph = boost::compressed_sparse_row_graph<boost::directedS>;

// The moves the grid search allows: to a free side, and diagonally past two free sides.
GridGraph MakeGraph(const std::vector<bool>& blocked)
{
    auto free = [&](int32_t h, int32_t v) {
        return h >= 0 && v >= 0 && h < kSide && v < kSide && !blocked[size_t(h) * kSide + size_t(v)];
    };
    std::vector<std::pair<int32_t, int32_t>> edges;
    for (int32_t h = 0; h < kSide; ++h) {
        for (int32_t v = 0; v < kSide; ++v) {
            if (!free(h, v))
                continue;
            const int32_t from = h * kSide + v;
            for (int32_t dh = -1; dh <= 1; ++dh) {
                for (int32_t dv = -1; dv <= 1; ++dv) {
                    if ((dh == 0 && dv == 0) || !free(h + dh, v + dv))
                        continue;
                    if (dh != 0 && dv != 0 && (!free(h + dh, v) || !free(h, v + dv)))
                        continue;
                    edges.emplace_back(from, (h + dh) * kSide + v + dv);
                }
            }
        }
    }
    return GridGraph(boost::edges_are_sorted, edges.begin(), edges.end(), size_t(kSide) * kSide);
}

void BM_BoostBreadthFirstSearch(benchmark::State& state)
{
    const GridGraph graph = MakeGraph(BlockedCells());
    const size_t vertices = size_t(kSide) * kSide;
    std::vector<size_t> predecessors(vertices);
    std::vector<boost::default_color_type> colours(vertices);
    const size_t goal = vertices - 1;
    for (auto _ : state) {
        boost::breadth_first_search(graph, 0,
                                    boost::visitor(boost::make_bfs_visitor(boost::record_predecessors(
                                                       predecessors.data(), boost::on_tree_edge())))
                                        .color_map(colours.data()));
        size_t steps = 0;
        for (size_t at = goal; at != 0; at = predecessors[at])
            ++steps;
        benchmark::DoNotOptimize(steps);
    }
}
BENCHMARK(BM_BoostBreadthFirstSearch)->Unit(benchmark::kMillisecond);

void BM_PathGetPosition(benchmark::State& state)
{
    CPath path;
    path.SetKind(PATH_KIND_SMOOTH);
    std::mt19937 random(7);
    for (int32_t i = 0; i < 1000; ++i)
        path.AddPoint(float(random() % 4000), float(random() % 4000), 100.0f);
    float t = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(path.GetPosition(t));
        t += 0.000123f;
        if (t > 1.0f)
            t -= 1.0f;
    }
    state.counters["computed"] = path.GetComputedCount();
}
BENCHMARK(BM_PathGetPosition);

void BM_PathAddPoints(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    for (auto _ : state) {
        CPath path;
        path.SetKind(PATH_KIND_SMOOTH);
        std::mt19937 random(9);
        for (int32_t i = 0; i < count; ++i)
            path.AddPoint(float(random() % 4000), float(random() % 4000), 100.0f);
        benchmark::DoNotOptimize(path.GetLength());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_PathAddPoints)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A trail: a point added to a smooth open path and its length read, as a
// game drawing a trail behind an instance reads it each step; the instance
// weaves along at 16 pixels a step.
void BM_SmoothTrail(benchmark::State& state)
{
    const auto count = int32_t(state.range(0));
    for (auto _ : state) {
        CPath path;
        path.SetKind(PATH_KIND_SMOOTH);
        path.SetClosed(false);
        float length = 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            path.AddPoint(float(i) * 16.0f, 300.0f + 100.0f * std::sin(float(i) * 0.2f), 100.0f);
            length = path.GetLength();
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_SmoothTrail)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A 40 x 40 wall at (1200, 0) that a 4 x 4 mover may not overlap, through
// the planners' place test.
bool OutsideTheWall(CInstance*, float x, float y, int32_t, bool)
{
    return x + 4.0f <= 1200.0f || x >= 1240.0f || y + 4.0f <= 0.0f || y >= 40.0f;
}

// Step 1, factor 1000 (the most): to the wall's middle, where the route goes
// round the wall and fails, or to a free goal as far.
void PotentialAroundTheWall(benchmark::State& state, float goalX, float goalY, bool found)
{
    static CInstance* mover = new CInstance(0.0f, 20.0f, 100002, -1, false);
    MP_SetFreeTest(OutsideTheWall);
    CPath path;
    for (auto _ : state) {
        if (MP_PotentialPath(mover, &path, goalX, goalY, 1.0f, 1000.0f, TARGET_ALL, false) != found)
            state.SkipWithError("unexpected route");
    }
    MP_SetFreeTest(nullptr);
    state.counters["points"] = path.GetCount();
}

void BM_PotentialWalledGoal(benchmark::State& state)
{
    PotentialAroundTheWall(state, 1220.0f, 20.0f, false);
}
BENCHMARK(BM_PotentialWalledGoal)->Unit(benchmark::kMillisecond);

void BM_PotentialFreeRoute(benchmark::State& state)
{
    PotentialAroundTheWall(state, 1180.0f, -200.0f, true);
}
BENCHMARK(BM_PotentialFreeRoute)->Unit(benchmark::kMillisecond);

// Step 1 towards a goal straight ahead, factor 2: one point per step, the
// route's length read after each.
void BM_PotentialPath(benchmark::State& state)
{
    const auto steps = float(state.range(0));
    static CInstance* mover = new CInstance(0.0f, 0.0f, 100001, -1, false);
    CPath path;
    for (auto _ : state) {
        const bool found = MP_PotentialPath(mover, &path, steps, 0.0f, 1.0f, 2.0f, TARGET_ALL, false);
        benchmark::DoNotOptimize(found);
        if (!found)
            state.SkipWithError("no route");
    }
    state.counters["points"] = path.GetCount();
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PotentialPath)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

struct FirstLength {
    double ms = 0;
    float length = 0;
    int32_t computed = 0;
};
// By precision 8 and 16.
FirstLength g_FirstLengths[2];

// A game data file whose PATH chunk holds the zigzag at a precision.
std::vector<uint8_t> ZigzagFile(uint32_t precision)
{
    lxdata::PathDesc zigzag;
    zigzag.name = "zigzag";
    zigzag.kind = 1;
    zigzag.closed = 1;
    zigzag.precision = precision;
    for (int32_t i = 0; i < 1000; ++i)
        zigzag.points.push_back({float(i) * 100.0f, float(i % 2) * 100000.0f, 100.0f});
    lxdata::GameDataFile file;
    file.Add("PATH", lxdata::BuildPaths({zigzag}));
    file.AddStringTable();
    return file.Build();
}

// The chunk read as a load reads it, then the path's length read once.
void BM_DataPathFirstLength(benchmark::State& state)
{
    std::vector<uint8_t> bytes = ZigzagFile(uint32_t(state.range(0)));
    GameData_SetImage(bytes.data(), uint32_t(bytes.size()));
    FirstLength& first = g_FirstLengths[state.range(0) == 16];
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Path_LoadChunk(bytes.data() + 16, GameData_ReadU32(bytes.data() + 12), bytes.data());
        state.ResumeTiming();
        const double start = Bench_Now();
        first.length = Path_Get(0)->GetLength();
        total += Bench_Now() - start;
    }
    first.ms = total * 1e3 / double(state.iterations());
    first.computed = Path_Get(0)->GetComputedCount();
    state.counters["computed"] = first.computed;
    Path_FreeAll();
    GameData_SetImage(nullptr, 0);
}
BENCHMARK(BM_DataPathFirstLength)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_Init();
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    const FirstLength& eight = g_FirstLengths[0];
    const FirstLength& sixteen = g_FirstLengths[1];
    if (eight.ms > 0 && sixteen.ms > 0)
        printf("first length of the data path at precision 16 %.2f ms (%d points, %.6g), at 8 %.2f ms (%d points, "
               "%.6g): ratio %.2f (goal <= 3)\n",
               sixteen.ms, sixteen.computed, double(sixteen.length), eight.ms, eight.computed, double(eight.length),
               sixteen.ms / eight.ms);
    return 0;
}
