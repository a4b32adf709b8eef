// Posting asynchronous events as a network flood does in one frame: each
// event a new buffer with a small payload and a Networking data map on the
// request list, then the frame's walk that runs and frees them all. One
// iteration posts and walks the argument's number of events; the cost per
// event must stay flat as the number grows (goal: 40,000 posts in one frame
// under 20 ms, timed alone by BM_PostEvents).
#include <benchmark/benchmark.h>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Function/Buffer/Buffer_Register.h"
#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Networking/Network_Events.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Run/Run_Handlers.h"
#include "Platform/MemoryManager.h"
#include "bench/support/QuietLoad.h"

namespace {

void Prepare()
{
    static const bool ready = [] {
        MemoryManager_Init();
        Bench_QuietLoad();
        DS_Init();
        Buffer_Init();
        return true;
    }();
    (void)ready;
}

void PostData(int64_t count)
{
    static const char kPayload[] = "a small message";
    for (int64_t i = 0; i < count; ++i) {
        const int32_t buffer = Buffer_CreateFromBytes(reinterpret_cast<const uint8_t*>(kPayload), sizeof kPayload - 1,
                                                      0, 1);
        Network_PostDataEvent(0, buffer, int32_t(sizeof kPayload - 1), kMessageTypeBinary);
    }
}

void BM_PostAndRunEvents(benchmark::State& state)
{
    Prepare();
    // A frame before the timed ones takes the memory from the system, as the first frames of a flood do.
    PostData(state.range(0));
    HandleAsyncEvents();
    for (auto _ : state) {
        PostData(state.range(0));
        HandleAsyncEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PostAndRunEvents)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The posting alone: the walk that runs and frees the events is left out of the time.
void BM_PostEvents(benchmark::State& state)
{
    Prepare();
    PostData(state.range(0));
    HandleAsyncEvents();
    for (auto _ : state) {
        PostData(state.range(0));
        state.PauseTiming();
        HandleAsyncEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PostEvents)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
