// Floods of peers that open connections and never finish the handshake,
// from a process of their own: real clients that come during the flood are
// in within seconds, however many connections queue ahead of them, and
// however many servers are flooded the unfinished clients of all of them
// leave room for another server's real client, the game's own sockets and
// its files, at the usual limit of descriptors, a higher one and a tiny one.
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Socket/UnfinishedPool.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "tests/networking/FloodProcessSupport.h"
#include "tests/networking/HandshakePeerSupport.h"
#include "tests/networking/PlainPeerSupport.h"
#include "tests/networking/ServerTestSupport.h"

namespace unfinishedflood {
namespace {

using dstest::Real;
using handshakepeer::Clock;

// A real client's deadline to be through the handshake once it connected:
// behind thousands of unfinished handshakes on its server, and on a server
// of its own beside others that are flooded.
constexpr auto kInWithin = std::chrono::seconds(12);
constexpr auto kInBesideFloods = std::chrono::seconds(5);

// The most connections the system queues for a listening socket.
int QueueMost()
{
    int most = 4096;
    std::ifstream("/proc/sys/net/core/somaxconn") >> most;
    return most;
}

// A real client of a framed server: connects, answers the greeting (at
// once, or after a pause as one far away does) and reads the confirmation,
// all on a thread of its own; in when it has the confirmation within the deadline.
class RealClient {
public:
    RealClient(int port, Clock::duration within, Clock::duration answerAfter = {})
    {
        m_thread = std::thread([this, port, within, answerAfter] {
            const Clock::time_point until = Clock::now() + within;
            const plainpeer::Owned fd(plainpeer::Connect(port));
            m_in = fd.fd >= 0 && handshakepeer::FramedHandshakeAfter(fd.fd, until, answerAfter);
            m_done = true;
        });
    }
    ~RealClient() { m_thread.join(); }
    RealClient(const RealClient&) = delete;
    RealClient& operator=(const RealClient&) = delete;

    bool Done() const { return m_done; }
    bool In() const { return m_in; }

private:
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_in{false};
};

class UnfinishedFloodTest : public srvtest::NetworkTest {
protected:
    void SetUp() override
    {
        srvtest::NetworkTest::SetUp();
        getrlimit(RLIMIT_NOFILE, &saved);
    }

    void TearDown() override
    {
        srvtest::NetworkTest::TearDown();
        setrlimit(RLIMIT_NOFILE, &saved);
    }

    // A framed TCP server of the most places; its port.
    int Serve()
    {
        const int port = srvtest::FreePort();
        server = Number(Call("network_create_server", {Real(eSocketType_TCP), Real(port), Real(kServerMaxClients)}));
        EXPECT_GE(server, 0);
        return port;
    }

    // The most unfinished clients the servers hold together now.
    int Bound() const { return UnfinishedPool_Gather(g_SocketSlots[int(server)].server).most; }

    // Frames until the servers hold their most unfinished clients, or the flood's all.
    bool PumpUntilBound(int flood)
    {
        return PumpUntil([this, flood] { return Unfinished() >= std::min(Bound(), flood); },
                         std::chrono::milliseconds(10000));
    }

    // Frames at sixty a second, as a game runs them, until the condition holds; false after the wait.
    template <typename Condition>
    bool PumpFrames(Condition done, std::chrono::milliseconds wait)
    {
        const Clock::time_point until = Clock::now() + wait;
        for (Clock::time_point next = Clock::now(); !done(); next += std::chrono::microseconds(16667)) {
            if (Clock::now() > until)
                return false;
            Pump();
            std::this_thread::sleep_until(next);
        }
        return true;
    }

    // Frames until every client has got in or given up: each must be in.
    void ExpectAllIn(const std::vector<std::unique_ptr<RealClient>>& clients)
    {
        PumpFrames(
            [&] {
                return std::all_of(clients.begin(), clients.end(),
                                   [](const std::unique_ptr<RealClient>& client) { return client->Done(); });
            },
            std::chrono::milliseconds(20000));
        for (size_t i = 0; i < clients.size(); ++i)
            EXPECT_TRUE(clients[i]->In()) << "real client " << i;
    }

    // The clients of every server still in their handshake.
    static int Unfinished()
    {
        int count = 0;
        for (const SocketSlot& slot : g_SocketSlots)
            count += slot.inUse && slot.serverClient && Client_Unfinished(slot.socket) ? 1 : 0;
        return count;
    }

    // The last server made.
    double server = -1;
    rlimit saved{};
};

TEST_F(UnfinishedFloodTest, RealClientsAreInWithinSecondsBehindThousandsOfUnfinishedHandshakes)
{
    // What a listening socket's queue holds, less room for the real clients:
    // past it the system drops connections for their peers to try again.
    const int count = std::min(3000, QueueMost() - 16);
    const int port = Serve();
    floodpeer::FloodProcess flood({port}, count, 0);
    ASSERT_TRUE(flood.Started());
    ASSERT_TRUE(PumpUntilBound(count));
    // Real clients every two seconds while the flood goes on.
    std::vector<std::unique_ptr<RealClient>> clients;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 3; ++i) {
        PumpFrames([&] { return Clock::now() >= start + std::chrono::seconds(2 * i); },
                   std::chrono::milliseconds(10000));
        clients.push_back(std::make_unique<RealClient>(port, kInWithin));
    }
    ExpectAllIn(clients);
    EXPECT_LE(Unfinished(), Bound());
    EXPECT_EQ(EventsOf(kNetworkEventConnect).size(), clients.size());
    flood.Stop();
}

TEST_F(UnfinishedFloodTest, FourFloodedServersLeaveRoomForAFifthsClientTheGamesSocketsAndItsFiles)
{
    // Enough that the servers polled first would take every room that frees, were it not shared.
    constexpr int kFloodEach = 1000;
    // A tiny limit, where the servers share no more than a few unfinished clients, the usual one and a higher one.
    for (const rlim_t limit : {rlim_t(64), rlim_t(1024), rlim_t(8192)}) {
        SCOPED_TRACE(std::to_string(limit) + " descriptors");
        rlimit lowered = saved;
        lowered.rlim_cur = std::min(limit, saved.rlim_max);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        std::vector<int> flooded;
        for (int i = 0; i < 4; ++i)
            flooded.push_back(Serve());
        const int fifth = Serve();
        floodpeer::FloodProcess flood(flooded, kFloodEach, 0);
        ASSERT_TRUE(flood.Started());
        ASSERT_TRUE(PumpUntilBound(4 * kFloodEach));
        PumpFor(std::chrono::milliseconds(200));
        // Near and far: the floods of the other servers do not cut short the window of the fifth's clients.
        std::vector<std::unique_ptr<RealClient>> clients;
        for (const int pause : {0, 250, 500})
            clients.push_back(std::make_unique<RealClient>(fifth, kInBesideFloods, std::chrono::milliseconds(pause)));
        ExpectAllIn(clients);
        EXPECT_LE(Unfinished(), Bound());
        EXPECT_LE(Bound(), std::max(kUnfinishedFloor, int(lowered.rlim_cur / 4)));
        const double socket = Number(Call("network_create_socket", {Real(eSocketType_UDP)}));
        EXPECT_GE(socket, 0);
        Call("network_destroy", {Real(socket)});
        const int file = open("/dev/null", O_RDONLY | O_CLOEXEC);
        EXPECT_GE(file, 0) << "errno " << errno;
        if (file >= 0)
            close(file);
        flood.Stop();
        Network_Shutdown();
        setrlimit(RLIMIT_NOFILE, &saved);
        events.clear();
        consoles.debug.Clear();
    }
}

}  // namespace
}  // namespace unfinishedflood
