// The debugger's largest replies on a writer-made game, built into the
// reply buffer as the link builds them (no socket):
// - command 11, the paused program state with the room's instances, for a
//   room of 10,000 instances (goal: 2 ms on one core);
// - command 7, the fields of 1,000 instances (goal: 10 ms on one core).
// Bytes per reply are reported as the bytes processed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/DebugRemote/DebugCommands.h"
#include "Lumbrix/FrameState.h"
#include "bench/support/BenchGame.h"

namespace {

constexpr int32_t kInstances = 10000;
constexpr int32_t kAskedInstances = 1000;
constexpr uint32_t kProgramState = 11;
constexpr uint32_t kInstancesCommand = 7;
// Globals, structure counts and the room's instances.
constexpr uint32_t kRoomInstancesFlags = 0x9;

// One reply to the request's payload, built as the link builds it.
void Reply(benchmark::State& state, uint32_t command, std::vector<uint32_t> payload)
{
    Bench_StartCrowdedGame("watched", kInstances);
    g_Frame.paused = 1;
    Buffer_Standard reply(131072, BUFFER_GROW, 1);
    for (auto _ : state) {
        Buffer_Standard request;
        request.InitFromMemory(reinterpret_cast<uint8_t*>(payload.data()), int32_t(4 * payload.size()), BUFFER_FIXED, 1,
                               false);
        reply.Seek(BUFFER_SEEK_START, 0);
        Debug_ReadCommand(nullptr, &reply, &request, command);
        benchmark::DoNotOptimize(reply.data);
    }
    g_Frame.paused = 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.cursor);
    state.counters["reply_bytes"] = double(reply.cursor);
}

void BM_ProgramStateWithRoomInstances(benchmark::State& state)
{
    Reply(state, kProgramState, {kRoomInstancesFlags});
}
BENCHMARK(BM_ProgramStateWithRoomInstances)->Unit(benchmark::kMillisecond);

void BM_InstanceFields(benchmark::State& state)
{
    std::vector<uint32_t> payload = {uint32_t(kAskedInstances)};
    for (int32_t i = 0; i < kAskedInstances; ++i)
        payload.push_back(uint32_t(100001 + i));
    Reply(state, kInstancesCommand, payload);
}
BENCHMARK(BM_InstanceFields)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
