// Small-object churn and realloc growth: the memory manager against the C heap.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "Platform/MemoryManager.h"

namespace {

// Each churn benchmark replays one shared plan of slots and sizes, so both allocators get
// identical requests, while the growth pair doubles a single block until it reaches 1 MiB.
constexpr int kSlots = 4096;
constexpr int kSteps = 1 << 16;

struct Churn {
    std::vector<uint32_t> slot;
    std::vector<uint32_t> size;
    Churn() : slot(kSteps), size(kSteps)
    {
        // The fixed seed gives the same plan on every run, which keeps results comparable.
        std::mt19937 random(1234);
        for (int i = 0; i < kSteps; ++i) {
            slot[i] = random() % kSlots;
            // The remainder is 0 to 248, so sizes run from 8 to 256 bytes.
            size[i] = 8 + random() % 249;
        }
    }
};

const Churn& ChurnPlan()
{
    static const Churn plan;
    return plan;
}

template <typename Alloc, typename Free>
void RunChurn(benchmark::State& state, Alloc alloc, Free release)
{
    const Churn& plan = ChurnPlan();
    std::vector<void*> live(kSlots, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) {
            void*& p = live[plan.slot[i]];
            // A slot's first release gets null, so release must accept it; blocks left live carry
            // over into the next iteration.
            release(p);
            p = alloc(plan.size[i]);
            benchmark::DoNotOptimize(p);
        }
    }
    for (void* p : live)
        release(p);
    // One item is a release and allocation pair, 65,536 an iteration.
    state.SetItemsProcessed(state.iterations() * kSteps);
}

void BM_Churn_MemoryManager(benchmark::State& state)
{
    MemoryManager_Init();
    RunChurn(
        state, [](size_t n) { return MemoryManager_Alloc(n, __FILE__, __LINE__, false); },
        [](void* p) { MemoryManager_Free(p); });
}

void BM_Churn_Malloc(benchmark::State& state)
{
    RunChurn(
        state, [](size_t n) { return malloc(n); }, [](void* p) { free(p); });
}

void BM_ReallocGrowth_MemoryManager(benchmark::State& state)
{
    MemoryManager_Init();
    for (auto _ : state) {
        void* p = nullptr;
        // From 2^3 to 2^20 makes 18 calls, the first on null.
        for (uint64_t size = 8; size <= (1u << 20); size *= 2)
            p = MemoryManager_ReAlloc(p, size, __FILE__, __LINE__);
        MemoryManager_Free(p);
    }
}

void BM_ReallocGrowth_Realloc(benchmark::State& state)
{
    for (auto _ : state) {
        void* p = nullptr;
        for (uint64_t size = 8; size <= (1u << 20); size *= 2)
            p = realloc(p, size);
        // Keeps the compiler from dropping reallocations whose result is otherwise only freed.
        benchmark::DoNotOptimize(p);
        free(p);
    }
}

}  // namespace

BENCHMARK(BM_Churn_MemoryManager);
BENCHMARK(BM_Churn_Malloc);
BENCHMARK(BM_ReallocGrowth_MemoryManager);
BENCHMARK(BM_ReallocGrowth_Realloc);
BENCHMARK_MAIN();
