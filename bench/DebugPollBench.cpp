// The remote-debugger link's share of a frame, Debug_Poll, in one thread:
// - with no debug server, next to a call of an empty function (goal: no
//   measurable cost);
// - with the server on loopback and a connected IDE that sends nothing
//   (goal: at most 5 us per frame);
// - bursts of 1,000 requests in one send, answered over the polls of frames
//   while the IDE reads each reply as it comes: 16 addresses of live structs
//   each among 10^5 and 10^6 structs (BM_StructBurst), and one page each of a
//   ds_map of 10^5 and 10^6 entries, the pages spread over it
//   (BM_MapPageBurst). Each poll is timed; worst_poll_ms is the longest
//   (goal: at 10^6 within 3 times the one at 10^5, and under 100 ms), with
//   the polls the burst took; the time of the burst (goal: the same).
//   connect_poll_ms is the longest poll of the IDE's handshake, which
//   indexes the live objects. The structs made for a size stay, so that the
//   10^6 run follows the 10^5 one in the same process;
// - structs made and deleted among 10^6 live ones, without and with that
//   index (BM_ObjectChurn, goal: within 3 times), and 2.2 million made one
//   by one and freed, twice, the longest single making timed
//   (BM_StructsMadeAndFreed, goal: within 3 times, and no making past 10 ms);
// - a profiled frame of 20,000 sections with 6.5 MiB and 60 MiB of samples
//   kept since the IDE last took them (BM_ProfilerFrame; the cap, 65 MiB,
//   drops the oldest past it): median_frame_ms (goal: at 60 MiB within 2
//   times the one at 6.5 MiB).
// Run the forms in alternated repetitions on a loaded machine
// (--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/DebugRemote/DebugServer.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "host/net/Socket.h"
#include "tests/support/net/LoopbackPeer.h"

namespace {

void Setup()
{
    static const bool ready = [] {
        MemoryManager_Init();
        g_pGlobalContainer = new GCObjectContainer();
        static DummyConsole quiet;
        g_pDebugConsole = &quiet;
        g_pErrorConsole = &quiet;
        g_pOutputConsole = &quiet;
        const uint8_t local[4] = {127, 0, 0, 1};
        host::SocketSetBindAddress(local);
        return true;
    }();
    (void)ready;
}

// The IDE connected through the handshake while the game polls; the longest poll of it in worstMs.
bool ConnectIde(loopback::Peer& ide, double* worstMs)
{
    const auto poll = [worstMs] {
        const auto start = std::chrono::steady_clock::now();
        Debug_Poll();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        *worstMs = std::max(*worstMs, took.count());
    };
    if (!ide.connected || ide.Receive(kHandshakeGreetingSize, poll).size() != size_t(kHandshakeGreetingSize))
        return false;
    ide.Send(loopback::Words({kHandshakeWordA, kHandshakeWordB, 16, 0}));
    return ide.Receive(kHandshakeConfirmationSize, poll).size() == size_t(kHandshakeConfirmationSize);
}

[[gnu::noinline]] void EmptyFrameHook()
{
    benchmark::ClobberMemory();
}

void BM_EmptyCall(benchmark::State& state)
{
    Setup();
    for (auto _ : state)
        EmptyFrameHook();
}
BENCHMARK(BM_EmptyCall)->Unit(benchmark::kNanosecond);

void BM_PollWithoutServer(benchmark::State& state)
{
    Setup();
    for (auto _ : state) {
        Debug_Poll();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PollWithoutServer)->Unit(benchmark::kNanosecond);

// The server on loopback and the IDE connected while run runs with it.
template <typename Run>
void WithConnectedIde(benchmark::State& state, Run run)
{
    const int port = loopback::FreePort();
    if (!Debug_InstallServer(port, 0, false)) {
        state.SkipWithError("no debug server");
        return;
    }
    loopback::Peer ide(port);
    double connectMs = 0;
    if (ConnectIde(ide, &connectMs) && Debug_IsConnected()) {
        run(ide);
        state.counters["connect_poll_ms"] = connectMs;
    } else
        state.SkipWithError("the IDE did not connect");
    Debug_RemoveServer();
}

void BM_PollConnectedIdle(benchmark::State& state)
{
    Setup();
    WithConnectedIde(state, [&state](loopback::Peer&) {
        for (auto _ : state)
            Debug_Poll();
    });
}
BENCHMARK(BM_PollConnectedIdle)->Unit(benchmark::kMicrosecond);

constexpr int kBurstRequests = 1000;
constexpr uint32_t kStructsCommand = 8;
constexpr uint32_t kDsCommand = 13;
constexpr uint32_t kDsMapKind = 1;

// One request packet of the IDE with its payload words.
std::string Packet(uint32_t command, const std::vector<uint32_t>& payload)
{
    std::string bytes = loopback::Words(
        {kDebuggerMagic, kDebuggerHeaderSize, uint32_t(16 + 4 * payload.size()), command});
    for (uint32_t word : payload)
        bytes += loopback::Words({word});
    return bytes;
}

struct Burst {
    double worstMs = 0;
    int polls = 0;
};

// Sends the requests in one send and reads every reply, the game polling
// while it waits; each poll timed.
Burst Answer(loopback::Peer& ide, const std::string& requests, int count)
{
    Burst burst;
    const auto poll = [&burst] {
        const auto start = std::chrono::steady_clock::now();
        Debug_Poll();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        burst.worstMs = std::max(burst.worstMs, took.count());
        ++burst.polls;
    };
    std::thread sender([&] { ide.Send(requests); });
    for (int reply = 0; reply < count && !ide.closed; ++reply) {
        const std::string header = ide.Receive(12, poll, std::chrono::seconds(60));
        if (header.size() != 12)
            break;
        uint32_t length = 0;
        memcpy(&length, header.data() + 4, sizeof length);
        ide.Receive(length - 12, poll, std::chrono::seconds(60));
    }
    sender.join();
    return burst;
}

// The burst answered count times to a connected IDE.
void RunBursts(benchmark::State& state, const std::string& requests)
{
    WithConnectedIde(state, [&](loopback::Peer& ide) {
        Burst worst;
        for (auto _ : state) {
            const Burst burst = Answer(ide, requests, kBurstRequests);
            worst.worstMs = std::max(worst.worstMs, burst.worstMs);
            worst.polls = std::max(worst.polls, burst.polls);
        }
        state.counters["worst_poll_ms"] = worst.worstMs;
        state.counters["polls"] = worst.polls;
    });
}

// Live structs, made once for each count and kept.
const std::vector<VXObjectBase*>& Structs(int64_t count)
{
    static std::vector<VXObjectBase*> made;
    while (int64_t(made.size()) < count) {
        VXObjectBase* object = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        object->AddReal("n", double(made.size()), 0);
        made.push_back(object);
    }
    return made;
}

void BM_StructBurst(benchmark::State& state)
{
    Setup();
    const std::vector<VXObjectBase*>& structs = Structs(state.range(0));
    uint64_t pick = 88172645463325252ull;
    std::string requests;
    for (int request = 0; request < kBurstRequests; ++request) {
        std::vector<uint32_t> payload = {16};
        for (int entry = 0; entry < 16; ++entry) {
            pick ^= pick << 13;
            pick ^= pick >> 7;
            pick ^= pick << 17;
            const auto address = uint64_t(uintptr_t(structs[size_t(pick % uint64_t(state.range(0)))]));
            payload.push_back(uint32_t(address));
            payload.push_back(uint32_t(address >> 32));
        }
        requests += Packet(kStructsCommand, payload);
    }
    RunBursts(state, requests);
}
BENCHMARK(BM_StructBurst)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Structs made and deleted among 10^6 live ones, without (0) and with (1)
// the index of live addresses an IDE's connection keeps: what the index
// adds to each object's making and freeing (goal: a small part of it).
void BM_ObjectChurn(benchmark::State& state)
{
    Setup();
    Structs(1000000);
    if (state.range(0) != 0)
        GC_IndexAddresses();
    constexpr int kChurn = 10000;
    std::vector<VXObjectBase*> made(kChurn);
    for (auto _ : state) {
        for (VXObjectBase*& object : made)
            object = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        for (VXObjectBase* object : made)
            delete object;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kChurn);
    GC_ForgetAddresses();
}
BENCHMARK(BM_ObjectChurn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 2.2 million structs made one by one and then freed, beside those already
// live, without (0) and with (1) the index of live addresses, twice: the
// first round maps the memory of the index, the second finds it in the heap.
// first_ms and again_ms (making and freeing; goal: with the index within 3
// times of without), and the longest single making of both (worst_alloc_ms,
// goal: under 10 ms as the table passes 2^21 objects).
void BM_StructsMadeAndFreed(benchmark::State& state)
{
    Setup();
    Structs(1);
    constexpr int kStructs = 2200000;
    std::vector<VXObjectBase*> made(kStructs);
    // Once untimed, so that both forms make their structs in memory the process holds.
    for (VXObjectBase*& object : made)
        object = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    for (VXObjectBase* object : made)
        delete object;
    if (state.range(0) != 0)
        GC_IndexAddresses();
    std::vector<double> roundsMs;
    double worstMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto last = start;
        for (VXObjectBase*& object : made) {
            object = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
            const auto now = std::chrono::steady_clock::now();
            worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        for (VXObjectBase* object : made)
            delete object;
        roundsMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["first_ms"] = roundsMs.front();
    state.counters["again_ms"] = roundsMs.back();
    state.counters["worst_alloc_ms"] = worstMs;
    GC_ForgetAddresses();
}
BENCHMARK(BM_StructsMadeAndFreed)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

constexpr int32_t kProfiledSections = 20000;

// A profiled frame of distinct sections, each a script's under the root.
void ProfiledFrame()
{
    g_Profiler.BeginFrame();
    for (int32_t id = 0; id < kProfiledSections; ++id) {
        g_Profiler.Push(PROFILE_CODE, id);
        g_Profiler.Pop();
    }
    g_Profiler.EndFrame();
}

void BM_ProfilerFrame(benchmark::State& state)
{
    Setup();
    g_Profiler.Init(nullptr, 0);
    g_Profiler.sampleRecording = true;
    g_Profiler.SetEnabled(true);
    const auto kept = size_t(state.range(0)) << 10;
    while (g_Profiler.samples.size() * sizeof(int32_t) < kept)
        ProfiledFrame();
    std::vector<double> frames;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ProfiledFrame();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        frames.push_back(took.count() * 1000);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_frame_ms"] = frames[frames.size() / 2];
    state.counters["kept_MiB"] = double(g_Profiler.samples.size() * sizeof(int32_t)) / double(1 << 20);
    g_Profiler.Shutdown();
}
BENCHMARK(BM_ProfilerFrame)->Arg(6656)->Arg(61440)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// A map of count real keys and values, made once for each count.
int32_t MapOf(int64_t count)
{
    static std::vector<std::pair<int64_t, int32_t>> made;
    for (const auto& [size, index] : made) {
        if (size == count)
            return index;
    }
    auto* map = new CDS_Map();
    for (int64_t i = 0; i < count; ++i) {
        RValue key;
        RValue value;
        RValue_SetReal(&key, double(i));
        RValue_SetReal(&value, double(i));
        map->Add(&key, &value);
    }
    made.emplace_back(count, DsMap_Register(map));
    return made.back().second;
}

void BM_MapPageBurst(benchmark::State& state)
{
    Setup();
    const int32_t map = MapOf(state.range(0));
    std::string requests;
    for (int request = 0; request < kBurstRequests; ++request) {
        const auto start = uint32_t(int64_t(request) * 7919 * 50 % state.range(0));
        requests += Packet(kDsCommand, {1, kDsMapKind, uint32_t(map), start});
    }
    RunBursts(state, requests);
}
BENCHMARK(BM_MapPageBurst)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
