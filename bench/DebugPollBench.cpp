// The remote-debugger link's share of a frame, Debug_Poll, in one thread:
// - with no debug server, next to a call of an empty function (goal: no
//   measurable cost);
// - with the server on loopback and a connected IDE that sends nothing
//   (goal: at most 5 us per frame).
// Run the two forms in alternated repetitions on a loaded machine
// (--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/DebugRemote/DebugServer.h"
#include "Files/Networking/Network_Protocol.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "host/net/Socket.h"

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
        const uint8_t loopback[4] = {127, 0, 0, 1};
        host::SocketSetBindAddress(loopback);
        return true;
    }();
    (void)ready;
}

int FreePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// Reads count bytes from the IDE's socket while the game polls.
std::string Receive(int handle, size_t count)
{
    std::string got;
    for (int turns = 0; got.size() < count && turns < 10000; ++turns) {
        Debug_Poll();
        pollfd entry{handle, POLLIN, 0};
        if (poll(&entry, 1, 1) != 1)
            continue;
        char chunk[64];
        const ssize_t n = recv(handle, chunk, count - got.size(), 0);
        if (n <= 0)
            break;
        got.append(chunk, size_t(n));
    }
    return got;
}

// The IDE connected through the handshake; its socket, or -1.
int ConnectIde(int port)
{
    const int handle = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        Receive(handle, kHandshakeGreetingSize).size() != size_t(kHandshakeGreetingSize)) {
        close(handle);
        return -1;
    }
    uint8_t answer[16];
    WriteWord(answer, kHandshakeWordA);
    WriteWord(answer + 4, kHandshakeWordB);
    WriteWord(answer + 8, 16);
    WriteWord(answer + 12, 0);
    send(handle, answer, sizeof answer, MSG_NOSIGNAL);
    Receive(handle, kHandshakeConfirmationSize);
    return handle;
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
    const int port = FreePort();
    if (!Debug_InstallServer(port, 0, false)) {
        state.SkipWithError("no debug server");
        return;
    }
    const int ide = ConnectIde(port);
    if (ide < 0 || !Debug_IsConnected()) {
        state.SkipWithError("the IDE did not connect");
        Debug_RemoveServer();
        return;
    }
    for (auto _ : state)
        Debug_Poll();
    Debug_RemoveServer();
    close(ide);
}
BENCHMARK(BM_PollConnectedIdle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
