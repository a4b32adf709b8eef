// The networked back end's share of a frame, on loopback, in one thread, on
// a clock that moves 16 ms a frame:
// - the frame of player 1 of four (each side a back end of this process)
//   with 32 spectators watching player 1: its poll, its input, the frame's
//   inputs and the advance (goal: 200 us per frame);
// - the bytes one player sends per frame while its input never changes
//   (counter "bytes_per_frame"; no goal, for comparison between changes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "bench/support/QuietLoad.h"
#include "host/net/Socket.h"
#include "multiplayer/lib/Rollback_Clock.h"
#include "multiplayer/lib/backends/Peer2PeerBackend.h"
#include "tests/multiplayer/Peer2PeerTestSupport.h"

namespace {

// Runs rollback sessions whose sides all live in this process, driving them by hand a frame at a
// time. Setup comes first; then games and back ends are made, told of one another by port, and
// polled for up to 1,000 rounds until no back end is synchronizing, after which the measured loop
// starts. Both benchmarks share g_Now: each round or frame adds 16 to it before anything polls,
// and it is never set back, so time keeps rising from one benchmark to the next.
uint32_t g_Now = 100000;

uint32_t FrameClock()
{
    return g_Now;
}

void Setup()
{
    // The initializer of a static runs on the first call alone, so each benchmark can call Setup.
    // The bind address has to be in place before a back end or a Spectator opens its socket.
    static const bool ready = [] {
        MemoryManager_Init();
        Bench_QuietConsoles();
        host::SocketSetBindAddress(p2ptest::kLoopbackBytes);
        Rollback_SetClockSource(FrameClock);
        return true;
    }();
    (void)ready;
}

// A spectator: its own socket and endpoint.
struct Spectator : Udp::Callbacks {
    // Port 0 lets the system pick a port, which Session reads back through udp.Port(). The
    // addresses of this object and its poll list are handed out here, so a Spectator must not
    // move; Session holds it by unique_ptr.
    Spectator() { udp.Attach(0, &poll, this); }
    void OnMessage(const host::SocketAddressV4& from, const uint8_t* data, int32_t length) override
    {
        if (endpoint.Accepts(from, data, length))
            endpoint.Receive(data, length);
    }
    void Poll()
    {
        PollList_Pump(poll);
        UdpProtocolEvent event;
        while (endpoint.NextEvent(&event))
            benchmark::DoNotOptimize(event);
    }

    PollList poll;
    Udp udp;
    UdpProtocol endpoint;
    ConnectStatus status[UDP_MSG_MAX_PLAYERS] = {};
};

struct Session {
    // Members are destroyed in reverse order: spectators, then back ends, then the games whose raw
    // pointers the back ends were given.
    std::vector<std::unique_ptr<p2ptest::PeerGame>> games;
    std::vector<std::unique_ptr<Peer2PeerBackend>> backends;
    std::vector<std::unique_ptr<Spectator>> spectators;

    Session(int32_t players, int32_t spectatorCount)
    {
        for (int32_t i = 0; i < players; ++i) {
            games.push_back(std::make_unique<p2ptest::PeerGame>(players, i));
            backends.push_back(
                std::make_unique<Peer2PeerBackend>(games[i].get(), "lumbrix", 0, players, p2ptest::kPeerInputSize, 0));
            games[i]->backend = backends[i].get();
        }
        // A second pass, because side i needs the ports of all the others, known once every back
        // end exists. Player numbers start at 1: side 0 of four adds player 1 as local and 2 to 4
        // as remote.
        for (int32_t i = 0; i < players; ++i) {
            for (int32_t j = 0; j < players; ++j) {
                int32_t handle = -1;
                const PlayerDesc player = i == j
                    ? PlayerDesc{PLAYER_LOCAL, j + 1}
                    : PlayerDesc{PLAYER_REMOTE, j + 1, p2ptest::LoopbackAddress(), backends[j]->Port()};
                backends[i]->AddPlayer(player, &handle);
            }
        }
        for (int32_t s = 0; s < spectatorCount; ++s) {
            auto spectator = std::make_unique<Spectator>();
            int32_t handle = -1;
            backends[0]->AddPlayer({PLAYER_SPECTATOR, 0, p2ptest::LoopbackAddress(), spectator->udp.Port()}, &handle);
            // The link is set up from both ends: back end 0 was given the spectator's port, and
            // the endpoint gets back end 0's. Its input size covers all players together, four
            // times kPeerInputSize in a session of four.
            spectator->endpoint.Attach(&spectator->udp, &spectator->poll, 0, p2ptest::kLoopbackBytes,
                                       backends[0]->Port(), spectator->status, 0, players * p2ptest::kPeerInputSize);
            spectator->endpoint.StartSync();
            spectators.push_back(std::move(spectator));
        }
        // At most 1,000 rounds, or 16 s on the fake clock. Running out is not reported here; the
        // caller finds out by asking Synchronizing again.
        for (int32_t round = 0; round < 1000 && Synchronizing(); ++round) {
            g_Now += 16;
            for (auto& backend : backends)
                backend->Poll();
            for (auto& spectator : spectators)
                spectator->Poll();
        }
    }
    bool Synchronizing() const
    {
        for (const auto& backend : backends) {
            if (backend->IsSynchronizing())
                return true;
        }
        return false;
    }
    // Every other side's frame and the spectators' polls.
    void OthersFrame()
    {
        // Starts at 1 because the benchmark runs and times game 0 itself.
        for (size_t i = 1; i < games.size(); ++i)
            games[i]->Frame();
        for (auto& spectator : spectators)
            spectator->Poll();
    }
};

void BM_PollFourPlayersAndSpectators(benchmark::State& state)
{
    Setup();
    Session session(4, 32);
    if (session.Synchronizing()) {
        state.SkipWithError("the session did not synchronize");
        return;
    }
    for (auto _ : state) {
        g_Now += 16;
        const auto start = std::chrono::steady_clock::now();
        session.games[0]->Frame();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Runs after the end time is taken, so the other three sides and the spectators add
        // nothing to the reported time.
        session.OthersFrame();
    }
}
// Manual time makes the library use the value given to SetIterationTime instead of timing the
// whole loop body.
BENCHMARK(BM_PollFourPlayersAndSpectators)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Player 2 never presses anything; player 1 plays the usual pattern.
class IdleGame : public p2ptest::PeerGame {
public:
    using PeerGame::PeerGame;
    bool IdleFrame()
    {
        backend->Poll();
        const uint8_t idle[p2ptest::kPeerInputSize] = {};
        // A refused input ends the frame without a Step, and the caller leaves that frame out of
        // its count.
        if (backend->AddLocalInput(1, idle, p2ptest::kPeerInputSize) != BACKEND_OK)
            return false;
        Step();
        return true;
    }
};

void BM_BytesSentByAnIdlePlayer(benchmark::State& state)
{
    Setup();
    p2ptest::PeerGame active(2, 0);
    IdleGame idle(2, 1);
    Peer2PeerBackend activeBackend(&active, "lumbrix", 0, 2, p2ptest::kPeerInputSize, 0);
    Peer2PeerBackend idleBackend(&idle, "lumbrix", 0, 2, p2ptest::kPeerInputSize, 0);
    active.backend = &activeBackend;
    idle.backend = &idleBackend;
    int32_t handle = -1;
    activeBackend.AddPlayer({PLAYER_LOCAL, 1}, &handle);
    activeBackend.AddPlayer({PLAYER_REMOTE, 2, p2ptest::LoopbackAddress(), idleBackend.Port()}, &handle);
    idleBackend.AddPlayer({PLAYER_REMOTE, 1, p2ptest::LoopbackAddress(), activeBackend.Port()}, &handle);
    idleBackend.AddPlayer({PLAYER_LOCAL, 2}, &handle);
    for (int32_t round = 0; round < 1000 && (activeBackend.IsSynchronizing() || idleBackend.IsSynchronizing());
         ++round) {
        g_Now += 16;
        activeBackend.Poll();
        idleBackend.Poll();
    }
    // Read after the synchronizing rounds, so their traffic stays out of the average.
    const uint32_t before = idleBackend.Socket().bytes_sent;
    int64_t frames = 0;
    for (auto _ : state) {
        g_Now += 16;
        active.Frame();
        frames += idle.IdleFrame() ? 1 : 0;
    }
    // Divides by accepted frames, not iterations: with 100 of 6,000 refused, the divisor is 5,900.
    // No accepted frame gives 0 instead of a division by zero.
    state.counters["bytes_per_frame"] = frames ? double(idleBackend.Socket().bytes_sent - before) / double(frames)
                                               : 0.0;
}
// A fixed count makes each run cover the same 96 s of fake time (6,000 x 16 ms), which keeps the
// averages comparable.
BENCHMARK(BM_BytesSentByAnIdlePlayer)->Iterations(6000);

}  // namespace

BENCHMARK_MAIN();
