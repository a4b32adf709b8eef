// The debugger's largest replies on a writer-made game, built into the
// reply buffer as the link builds them (no socket):
// - command 11, the paused program state with the room's instances, for a
//   room of 10,000 instances (goal: 2 ms on one core);
// - command 7, the fields of 1,000 instances (goal: 10 ms on one core);
// - command 13, 2,000 pages at the end of one 100,000-entry ds_map (goal:
//   20 ms, where a walk of the map for each page took seconds);
// - command 12, 2,000 addresses that name no array among 200,000 live
//   objects (goal: 20 ms, where a walk of the collector's table for each
//   address took 0.8 s), and 8 such addresses, as the IDE's watches ask
//   (goal: 4 ms, where gathering the objects for them took 13 ms);
// - command 12, 65,536 addresses that an IDE chose to collide in a
//   multiplicative hash of the address, next to as many random ones among
//   the same objects (goal: the chosen ones within 2 times the random ones,
//   where a hashed index of the addresses took 13 times as long);
// - command 12, one 80,000-element array asked for 2,000 times in a 24 KB
//   request, whose reply passes the bound and keeps the entries that fit
//   (goal: 1 s, where the 2 GB reply took 11 s); reported with its bytes.
// Bytes per reply are reported as the bytes processed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Value/Array.h"
#include "Files/DebugRemote/DebugCommands.h"
#include "Files/DebugRemote/DebugPacket.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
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
        Debug_BeginReply(&reply, command);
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

// Fields of a request, word by word.
void PutAddress(std::vector<uint32_t>* payload, uint64_t address)
{
    payload->push_back(uint32_t(address));
    payload->push_back(uint32_t(address >> 32));
}

void BM_MapPagesAtTheEnd(benchmark::State& state)
{
    Bench_StartCrowdedGame("watched", kInstances);
    static const int32_t map = [] {
        auto* made = new CDS_Map();
        for (int32_t i = 0; i < 100000; ++i) {
            RValue key;
            RValue value;
            RValue_SetReal(&key, i);
            RValue_SetReal(&value, i);
            made->Add(&key, &value);
        }
        return DsMap_Register(made);
    }();
    std::vector<uint32_t> payload = {2000};
    for (int32_t i = 0; i < 2000; ++i)
        payload.insert(payload.end(), {1, uint32_t(map), 99950});
    Reply(state, 13, payload);
}
BENCHMARK(BM_MapPagesAtTheEnd)->Unit(benchmark::kMillisecond);

void BM_ArrayAddressesAmongManyObjects(benchmark::State& state)
{
    Bench_StartCrowdedGame("watched", kInstances);
    static std::vector<RefDynamicArrayOfRValue*> live = [] {
        std::vector<RefDynamicArrayOfRValue*> made;
        for (int32_t i = 0; i < 200000; ++i)
            made.push_back(Array_Create());
        return made;
    }();
    const auto count = uint32_t(state.range(0));
    std::vector<uint32_t> payload = {count};
    for (uint32_t i = 0; i < count; ++i) {
        PutAddress(&payload, 0x1234560 + 16 * uint64_t(i));
        payload.push_back(0);
    }
    Reply(state, 12, payload);
}
BENCHMARK(BM_ArrayAddressesAmongManyObjects)->Arg(8)->Arg(2000)->Unit(benchmark::kMillisecond);

// Addresses of 16-byte steps whose product with the golden ratio's 64-bit
// multiplier is a small number (the multiplier's inverse taken each time),
// or as many random ones; chosen: range(0) is 1.
void BM_ChosenArrayAddresses(benchmark::State& state)
{
    Bench_StartCrowdedGame("watched", kInstances);
    constexpr uint32_t kCount = 65536;
    constexpr uint64_t kInverse = 0xF1DE83E19937733Dull;
    uint64_t random = 88172645463325252ull;
    std::vector<uint32_t> payload = {kCount};
    for (uint32_t i = 1; i <= kCount; ++i) {
        random ^= random << 13;
        random ^= random >> 7;
        random ^= random << 17;
        PutAddress(&payload, state.range(0) ? (i * kInverse) << 4 : random << 4);
        payload.push_back(0);
    }
    Reply(state, 12, payload);
}
BENCHMARK(BM_ChosenArrayAddresses)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ArraysPastTheBound(benchmark::State& state)
{
    Bench_StartCrowdedGame("watched", kInstances);
    static RefDynamicArrayOfRValue* const array = [] {
        RefDynamicArrayOfRValue* made = Array_Create();
        Array_Resize(made, 80000);
        for (int32_t i = 0; i < made->length; ++i)
            RValue_SetReal(&made->items[i], i);
        return made;
    }();
    std::vector<uint32_t> payload = {2000};
    for (int32_t i = 0; i < 2000; ++i) {
        PutAddress(&payload, uint64_t(uintptr_t(array)));
        payload.push_back(0);
    }
    Reply(state, 12, payload);
    state.counters["cut"] = state.counters["reply_bytes"] < 2000.0 * (20 + 12 * 80000) ? 1 : 0;
}
BENCHMARK(BM_ArraysPastTheBound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
