// The remote-debugger link's share of a frame, Debug_Poll, in one thread:
// - with no debug server, next to a call of an empty function (goal: no
//   measurable cost);
// - with the server on loopback and a connected IDE that sends nothing
//   (goal: at most 5 us per frame).
// Run the two forms in alternated repetitions on a loaded machine
// (--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true).
#include <benchmark/benchmark.h>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/DebugRemote/DebugServer.h"
#include "Files/Networking/Network_Protocol.h"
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

// The IDE connected through the handshake while the game polls.
bool ConnectIde(loopback::Peer& ide)
{
    const auto poll = [] { Debug_Poll(); };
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

void BM_PollConnectedIdle(benchmark::State& state)
{
    Setup();
    const int port = loopback::FreePort();
    if (!Debug_InstallServer(port, 0, false)) {
        state.SkipWithError("no debug server");
        return;
    }
    loopback::Peer ide(port);
    if (!ConnectIde(ide) || !Debug_IsConnected()) {
        state.SkipWithError("the IDE did not connect");
        Debug_RemoveServer();
        return;
    }
    for (auto _ : state)
        Debug_Poll();
    Debug_RemoveServer();
}
BENCHMARK(BM_PollConnectedIdle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
