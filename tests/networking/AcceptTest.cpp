// Servers listen with the system's backlog and accept every waiting client
// at each poll, a bounded number at a time: peers that connect all at once
// are all accepted, none left connected on its side and never seen, and
// however many servers they flood an update accepts no more than its bound.
#include <netinet/tcp.h>
#include <sys/resource.h>

#include <fstream>
#include <numeric>
#include <set>

#include "Files/Networking/Socket/AcceptShare.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "tests/networking/ServerTestSupport.h"

namespace {

using dstest::Real;

// Holds what these tests change outside the server: the process's descriptor limit and the peers'
// sockets. Peers are opened by StartConnect and stay open until TearDown, unless a test closes
// them itself and clears the list.
class AcceptTest : public srvtest::NetworkTest {
protected:
    void SetUp() override
    {
        srvtest::NetworkTest::SetUp();
        getrlimit(RLIMIT_NOFILE, &saved);
    }

    void TearDown() override
    {
        for (int fd : peers)
            close(fd);
        srvtest::NetworkTest::TearDown();
        // The limit belongs to the whole process, so a raised one would otherwise carry over into
        // the tests that run after this one.
        setrlimit(RLIMIT_NOFILE, &saved);
    }

    // A connect started without waiting: its local port.
    int StartConnect(int port)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        peers.push_back(fd);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The socket does not block, so the call normally returns with the connection still under
        // way, and its result is not looked at. The local port is already chosen by then, which is
        // why getsockname can give it. That port is how a test recognises the peer in the server's
        // connect events.
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

    // Lets the process hold descriptors for so many peers and the clients they become; false when it may not.
    bool RoomFor(int count)
    {
        rlimit raised = saved;
        // Asks for four descriptors per peer, within the hard limit and never below the present
        // soft one. Two per peer and 64 to spare are enough to go on: for 980 peers it asks for
        // 3920 and needs 2024.
        raised.rlim_cur = std::max<rlim_t>(saved.rlim_cur, std::min<rlim_t>(saved.rlim_max, 4 * rlim_t(count)));
        setrlimit(RLIMIT_NOFILE, &raised);
        return raised.rlim_cur >= rlim_t(2 * count + 64);
    }

    rlimit saved{};
    std::vector<int> peers;
};

// Connections the system holds ready to be accepted on a listening socket,
// as its TCP information counts them.
int64_t AcceptQueueOf(int listening)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(listening, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return -1;
    // For a listening socket Linux reports the length of the accept queue in this field. The -1
    // returned on failure keeps the sums from reaching the expected total, so a test that cannot
    // measure fails instead of passing.
    return info.tcpi_unacked;
}

TEST_F(AcceptTest, FiveHundredPeersConnectingAtOnceAreAllAccepted)
{
    constexpr int kPeers = 500;
    // Each peer and each client it becomes takes a descriptor.
    rlimit raised = saved;
    raised.rlim_cur = std::max<rlim_t>(saved.rlim_cur, std::min<rlim_t>(saved.rlim_max, 4 * kPeers));
    setrlimit(RLIMIT_NOFILE, &raised);
    if (raised.rlim_cur < 2 * kPeers + 64)
        GTEST_SKIP() << "the process may not hold " << 2 * kPeers << " descriptors";
    const int port = srvtest::FreePort();
    const double server = Number(Call("network_create_server_raw", {Real(0), Real(port), Real(1014)}));
    ASSERT_GE(server, 0);
    std::set<int> ports;
    // Connections to one address and port need different local ports, so the set ends up with one
    // entry per peer.
    for (int i = 0; i < kPeers; ++i)
        ports.insert(StartConnect(port));
    Pump();
    EXPECT_LT(EventsOf(kNetworkEventConnect).size(), size_t(kPeers)) << "a poll accepts a bounded number";
    EXPECT_TRUE(
        PumpUntil([&] { return EventsOf(kNetworkEventConnect).size() >= kPeers; }, std::chrono::milliseconds(60000)));
    std::set<int> accepted, clients;
    for (const srvtest::NetEvent& event : EventsOf(kNetworkEventConnect)) {
        EXPECT_EQ(event.Number("id"), int(server));
        accepted.insert(event.Number("other_port"));
        clients.insert(event.Number("socket"));
    }
    // Sets hide repeats, so a peer reported twice in place of another leaves a port missing here.
    // The number of distinct client sockets shows that no two peers share one.
    EXPECT_EQ(accepted, ports) << "every peer, once";
    EXPECT_EQ(clients.size(), size_t(kPeers));
}

TEST(AcceptShare, EachQueueTakesWhatItHasUpToAnEqualPartOfWhatTheSmallerLeft)
{
    const struct {
        const char* queues;
        std::vector<int64_t> queued;
        size_t first;
        std::vector<int32_t> parts;
    } cases[] = {
        {"seven equal floods", std::vector<int64_t>(7, 140), 0, {19, 19, 18, 18, 18, 18, 18}},
        {"the same a pass later", std::vector<int64_t>(7, 140), 1, {18, 19, 19, 18, 18, 18, 18}},
        {"a small queue and a flood", {5, 1000}, 0, {5, 123}},
        {"empty queues take nothing", {0, 10, 0}, 0, {0, 10, 0}},
        {"less than the bound in all", {3, 4}, 0, {3, 4}},
        {"none", {}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queues);
        // The bound is 128. Seven floods get 18 each, which leaves 2, and these go to the queues
        // from the starting one on: 0 and 1, or 1 and 2 when the start is 1. A queue of 5 takes
        // its 5 and leaves 123 to the flood beside it.
        EXPECT_EQ(AcceptShare_Split(c.queued, 128, c.first), c.parts);
    }
    // With more queues than the bound there is one connection for 128 of them and none for the
    // other 72. Starting at 100, queues 100 to 199 and 0 to 27 are served, and 99 is the last in
    // line. Moving the start between passes is what gives the others their turn.
    const std::vector<int64_t> many(200, 5);
    for (size_t first : {size_t(0), size_t(100)}) {
        const std::vector<int32_t> parts = AcceptShare_Split(many, 128, first);
        EXPECT_EQ(std::accumulate(parts.begin(), parts.end(), 0), 128);
        EXPECT_EQ(parts[first], 1) << "the first of the ties is served";
        EXPECT_EQ(parts[(first + 199) % 200], 0) << "the last is left for a later pass";
    }
}

TEST_F(AcceptTest, NoUpdateAcceptsMoreThanItsBoundAcrossAllServers)
{
    constexpr int kEach = 140;
    constexpr int64_t kBound = 128;
    // This value stands if the system's setting cannot be read. A listening socket queues no more
    // than that setting, so with less than 140 the floods could never be complete.
    int queueMost = 4096;
    std::ifstream("/proc/sys/net/core/somaxconn") >> queueMost;
    if (queueMost < kEach)
        GTEST_SKIP() << "the system queues " << queueMost << " connections a listening socket at most";
    if (!RoomFor(7 * kEach))
        GTEST_SKIP() << "the process may not hold " << 14 * kEach << " descriptors";
    struct Kind {
        const char* builtin;
        int type;
    };
    const Kind raw{"network_create_server_raw", eSocketType_TCP};
    const Kind framed{"network_create_server", eSocketType_TCP};
    const Kind rawWebSocket{"network_create_server_raw", eSocketType_ws};
    const struct {
        const char* servers;
        std::vector<Kind> kinds;
    } cases[] = {
        {"seven raw servers", std::vector<Kind>(7, raw)},
        {"three framed servers", std::vector<Kind>(3, framed)},
        {"two raw, two framed and two raw WebSocket servers", {raw, raw, framed, framed, rawWebSocket, rawWebSocket}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.servers);
        std::vector<double> servers;
        std::vector<int> handles;
        std::vector<bool> rawTcp;
        for (const Kind& kind : c.kinds) {
            const int port = srvtest::FreePort();
            servers.push_back(Number(Call(kind.builtin, {Real(kind.type), Real(port), Real(1014)})));
            ASSERT_GE(servers.back(), 0);
            handles.push_back(Socket_Get(int32_t(servers.back()))->handle);
            // Comparing the name by pointer works because the kinds in the lists are copies of the
            // constants above. The type has to be checked as well, since the WebSocket kind uses
            // the same builtin name.
            rawTcp.push_back(kind.builtin == raw.builtin && kind.type == eSocketType_TCP);
            for (int i = 0; i < kEach; ++i)
                StartConnect(port);
        }
        // A server with one connection beside the floods: its client is not kept waiting.
        const int quietPort = srvtest::FreePort();
        servers.push_back(Number(Call(raw.builtin, {Real(raw.type), Real(quietPort), Real(1014)})));
        // The quiet server's handle is kept out of the list, so the sums cover the floods alone
        // and its queue is added by hand where it matters.
        const int quiet = Socket_Get(int32_t(servers.back()))->handle;
        StartConnect(quietPort);
        auto queued = [&](bool rawOnly) {
            int64_t sum = 0;
            for (size_t i = 0; i < handles.size(); ++i)
                sum += !rawOnly || rawTcp[i] ? AcceptQueueOf(handles[i]) : 0;
            return sum;
        };
        const int64_t all = kEach * int64_t(handles.size());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The system completes the connections on its own while the servers are not updated, so
        // the queues can only grow here. Without this wait, connections arriving during the
        // updates would hide some of those accepted.
        while ((queued(false) < all || AcceptQueueOf(quiet) < 1) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(queued(false), all) << "every connection queued before the first update";
        ASSERT_EQ(AcceptQueueOf(quiet), 1);
        const int64_t rawCount = kEach * std::count(rawTcp.begin(), rawTcp.end(), true);
        int64_t most = 0;
        int updatesForRaw = -1;
        for (int update = 1; update <= 16; ++update) {
            const int64_t before = queued(false) + AcceptQueueOf(quiet);
            Network_Update();
            // No peer connects any more at this point, so the fall in the queues is the number
            // accepted by this update.
            most = std::max(most, before - queued(false) - AcceptQueueOf(quiet));
            if (update == 1) {
                EXPECT_EQ(AcceptQueueOf(quiet), 0) << "the quiet server's client, at the first update";
            }
            if (updatesForRaw < 0 && queued(true) == 0)
                updatesForRaw = update;
            HandleAsyncEvents();
        }
        EXPECT_LE(most, kBound) << "accepted by one update";
        // One connection per flooded server is allowed for rounding: with seven servers the
        // fullest update must take at least 121. A bound applied to each server separately would
        // go far past 128 and fail the check above.
        EXPECT_GE(most, std::min(kBound, all) - int64_t(c.kinds.size())) << "the bound is the whole update's";
        // Without raw servers their sum is zero from the start and the number of updates would say
        // nothing.
        if (rawCount > 0) {
            EXPECT_GE(updatesForRaw, 1) << "the raw servers took every connection";
            // Seven servers hold 980 connections, which need 8 updates at 128 each; with 2 to
            // spare the limit is 10 of the 16 made.
            EXPECT_LE(updatesForRaw, 2 + int((all + kBound - 1) / kBound)) << "within a few updates";
        }
        for (int fd : peers)
            close(fd);
        // The list must be emptied after closing, or TearDown would close the same numbers again,
        // which may belong to other descriptors by then.
        peers.clear();
        for (double server : servers)
            Call("network_destroy", {Real(server)});
        Pump();
        events.clear();
    }
}

}  // namespace
