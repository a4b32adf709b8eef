// CHashMap against std::unordered_map on 1M integer keys: insert into a map
// that starts small (as member maps do), find every key, remove every key.
// Keys are slot-id-like (0..N-1) or scattered 31-bit values, in random order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <unordered_map>
#include <vector>

#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

namespace {

// Runs the same templated benchmarks over two wrappers, OwnMap and StdMap, which offer the same
// Insert, Find and Remove. The large benchmarks take their shuffled keys from Keys(), which picks
// the set by the benchmark's argument, and the small-map one draws its own. Keys and lookup maps
// are prepared before the timed loop, and work that isn't measured inside it is bracketed by
// PauseTiming and ResumeTiming.
constexpr int kKeys = 1 << 20;

std::vector<int32_t> MakeKeys(bool scattered)
{
    // The fixed seed gives both wrappers the same keys in the same order.
    std::mt19937 random(42);
    std::vector<int32_t> keys(kKeys);
    if (scattered) {
        for (int32_t& key : keys)
            key = int32_t(random() & 0x7FFFFFFF);
        std::sort(keys.begin(), keys.end());
        // Erasing duplicates leaves the scattered set slightly short of kKeys, by about 256 keys
        // on average, so the benchmarks count keys.size() instead. std::unique drops only
        // neighbouring equals, hence the sort before it.
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    } else {
        std::iota(keys.begin(), keys.end(), 0);
    }
    // Shuffling also undoes the sorted order the steps above leave.
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
}

// Both sets are built on the first call, whichever is asked for, and then shared by reference, so
// callers fetch them before timing starts.
const std::vector<int32_t>& Keys(benchmark::State& state)
{
    static const std::vector<int32_t> sequential = MakeKeys(false);
    static const std::vector<int32_t> scattered = MakeKeys(true);
    return state.range(0) ? scattered : sequential;
}

// Adding 1 keeps key 0 from becoming a null pointer, which Find returns for an absent key: key 0
// gives 1, key 5 gives 6. Widening first keeps the largest 31-bit key from overflowing where
// pointers have 64 bits.
void* ValueOf(int32_t key)
{
    return reinterpret_cast<void*>(intptr_t(key) + 1);
}

struct OwnMap {
    CHashMap<int32_t, void*> map{8};
    void Insert(int32_t key) { map.Insert(key, ValueOf(key)); }
    void* Find(int32_t key) const
    {
        auto* entry = map.Find(key);
        return entry ? entry->value : nullptr;
    }
    void Remove(int32_t key) { map.Remove(key); }
};

struct StdMap {
    std::unordered_map<int32_t, void*> map;
    void Insert(int32_t key) { map[key] = ValueOf(key); }
    void* Find(int32_t key) const
    {
        auto it = map.find(key);
        return it == map.end() ? nullptr : it->second;
    }
    void Remove(int32_t key) { map.erase(key); }
};

// Building the map and all its growth are timed; only its destruction is left out.
template <typename Map>
void BM_Insert(benchmark::State& state)
{
    MemoryManager_Init();
    const std::vector<int32_t>& keys = Keys(state);
    for (auto _ : state) {
        auto* map = new Map;
        for (int32_t key : keys)
            map->Insert(key);
        benchmark::DoNotOptimize(map);
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

template <typename Map>
void BM_Find(benchmark::State& state)
{
    MemoryManager_Init();
    const std::vector<int32_t>& keys = Keys(state);
    Map map;
    for (int32_t key : keys)
        map.Insert(key);
    for (auto _ : state) {
        for (int32_t key : keys)
            benchmark::DoNotOptimize(map.Find(key));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

template <typename Map>
void BM_FindAbsent(benchmark::State& state)
{
    MemoryManager_Init();
    const std::vector<int32_t>& keys = Keys(state);
    Map map;
    // Keys at even positions go in and those at odd positions are looked up. As the keys are
    // unique, every lookup misses: 1048576 keys give 524288 inserted and 524288 misses.
    for (size_t i = 0; i < keys.size(); i += 2)
        map.Insert(keys[i]);
    for (auto _ : state) {
        for (size_t i = 1; i < keys.size(); i += 2)
            benchmark::DoNotOptimize(map.Find(keys[i]));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size() / 2));
}

template <typename Map>
void BM_Remove(benchmark::State& state)
{
    MemoryManager_Init();
    const std::vector<int32_t>& keys = Keys(state);
    for (auto _ : state) {
        // Removal empties the map, so each pass needs a freshly filled one, made off the clock.
        state.PauseTiming();
        auto* map = new Map;
        for (int32_t key : keys)
            map->Insert(key);
        state.ResumeTiming();
        for (int32_t key : keys)
            map->Remove(key);
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

// Member access: many small maps (five slot ids each, as a struct with five
// members), one present key looked up in each in turn.
template <typename Map>
void BM_FindSmallMaps(benchmark::State& state)
{
    MemoryManager_Init();
    constexpr int kMaps = 4096;
    constexpr int kMembers = 5;
    std::mt19937 random(7);
    std::vector<Map*> maps(kMaps);
    std::vector<int32_t> probes(kMaps);
    for (int m = 0; m < kMaps; ++m) {
        maps[m] = new Map;
        for (int i = 0; i < kMembers; ++i) {
            // Slots lie in 0..1999 and may repeat within a map, which then holds fewer than five.
            const int32_t slot = int32_t(random() % 2000);
            maps[m]->Insert(slot);
            // Each insert overwrites the probe, so the last slot inserted is the one looked up,
            // and it is always present.
            probes[m] = slot;
        }
    }
    for (auto _ : state) {
        // Moving to another map on each lookup spreads the accesses over 4096 separate maps
        // instead of repeating one.
        for (int m = 0; m < kMaps; ++m)
            benchmark::DoNotOptimize(maps[m]->Find(probes[m]));
    }
    for (Map* map : maps)
        delete map;
    state.SetItemsProcessed(state.iterations() * kMaps);
}

}  // namespace

BENCHMARK(BM_FindSmallMaps<OwnMap>);
BENCHMARK(BM_FindSmallMaps<StdMap>);

// Argument 0: keys 0..N-1; argument 1: scattered 31-bit keys.
BENCHMARK(BM_Insert<OwnMap>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert<StdMap>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find<OwnMap>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find<StdMap>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAbsent<OwnMap>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAbsent<StdMap>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Remove<OwnMap>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Remove<StdMap>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
