// Servers listen with the system's backlog and accept every waiting client
// at each poll, a bounded number at a time: peers that connect all at once
// are all accepted, none left connected on its side and never seen.
#include <sys/resource.h>

#include <set>

#include "tests/networking/ServerTestSupport.h"

namespace {

using dstest::Real;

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
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

    rlimit saved{};
    std::vector<int> peers;
};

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
    EXPECT_EQ(accepted, ports) << "every peer, once";
    EXPECT_EQ(clients.size(), size_t(kPeers));
}

}  // namespace
