// A connection the game gives up on while its peer is still owed bytes the
// sends reported sent ends with a reset, so that the peer can tell its
// stream was cut: a plain close would show it a clean end after some of it.
#include <sys/resource.h>

#include "tests/networking/OutgoingTestSupport.h"

namespace outgoingtest {
namespace {

using dstest::Str;

// More than the kernel holds for a loopback connection at both ends.
constexpr int64_t kOwed = 32 * kMegabyte;

// How a peer's stream ended once it read all that came.
struct Ending {
    int64_t read = 0;
    bool clean = false;
    bool reset = false;
};

Ending ReadToTheEnd(int fd)
{
    Ending ending;
    std::vector<char> chunk(1 << 16);
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 5000) != 1)
            return ending;
        const ssize_t got = recv(fd, chunk.data(), chunk.size(), 0);
        if (got <= 0) {
            ending.clean = got == 0;
            ending.reset = got < 0 && errno == ECONNRESET;
            return ending;
        }
        ending.read += got;
    }
}

class CutStreamTest : public OutgoingTest {
protected:
    void SetUp() override
    {
        OutgoingTest::SetUp();
        g_OutgoingTimeOut = 200'000;
        buffer = PatternBuffer(kOwed, 7);
    }
    void TearDown() override
    {
        for (const int fd : peers)
            close(fd);
        FreeBuffer(buffer);
        OutgoingTest::TearDown();
    }

    // A client socket connected to a peer of the test's that reads nothing
    // yet, and the bytes the peer is owed sent to it.
    double ConnectAndSend(int kind, int64_t owed = kOwed)
    {
        uint16_t listenPort = 0;
        const int listening = nettest::Listener(&listenPort);
        const double socket = Number(Call("network_create_socket", {Real(kind)}));
        if (kind == eSocketType_ws) {
            const std::string url = "ws://127.0.0.1:" + std::to_string(listenPort) + "/";
            Call("network_connect_raw_async", {Real(socket), Str(url.c_str()), Real(0)});
            peers.push_back(PumpAccept(listening));
            streampeer::SendText(peers.back(), UpgradeAnswerFor(PumpReadHead(peers.back())));
            PumpUntil([&] { return !EventsOf(kNetworkEventConnectResult).empty(); });
        } else {
            Call("network_connect_raw", {Real(socket), Str("127.0.0.1"), Real(listenPort)});
            peers.push_back(accept(listening, nullptr, nullptr));
        }
        close(listening);
        EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(buffer), Real(double(owed))})), owed);
        return socket;
    }

    void ExpectReset(int fd, int64_t owed = kOwed)
    {
        const Ending ending = ReadToTheEnd(fd);
        EXPECT_LT(ending.read, owed);
        EXPECT_FALSE(ending.clean) << "a clean end after " << ending.read << " bytes";
        EXPECT_TRUE(ending.reset);
    }

    double buffer = -1;
    std::vector<int> peers;
};

TEST_F(CutStreamTest, APeerNotReadingForTheTimeOutIsReset)
{
    struct Case {
        const char* rule;
        int kind;
        bool destroyed;
        const char* line;
    };
    const Case cases[] = {
        {"a client socket's lost connection", eSocketType_TCP, false, "Lost connection"},
        {"a destroyed client socket given up", eSocketType_TCP, true, "none taken within the time-out"},
        {"a WebSocket client socket's lost connection", eSocketType_ws, false, "Lost connection"},
        {"a destroyed WebSocket client socket given up", eSocketType_ws, true, "Lost connection"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.rule);
        const double socket = ConnectAndSend(test.kind);
        if (test.destroyed)
            Call("network_destroy", {Real(socket)});
        ASSERT_TRUE(PumpUntil([&] { return LogCount(test.line) > 0; })) << Log();
        PumpFor(std::chrono::milliseconds(20));
        ExpectReset(peers.back());
        if (!test.destroyed)
            Call("network_destroy", {Real(socket)});
        consoles.debug.Clear();
        events.clear();
    }
}

TEST_F(CutStreamTest, AServersClientLetGoIsReset)
{
    ASSERT_GE(Serve(kRawServer), 0);
    peers.push_back(nettest::ConnectTo(uint16_t(port)));
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventConnect).empty(); }));
    const double client = EventsOf(kNetworkEventConnect)[0].Number("socket");
    EXPECT_EQ(Send(kRawServer, client, buffer, kOwed), kOwed);
    ASSERT_TRUE(PumpUntil([&] { return LogCount("let go") > 0; }));
    PumpFor(std::chrono::milliseconds(20));
    ExpectReset(peers.back());
}

TEST_F(CutStreamTest, TheOldestLingeringConnectionClosedForANewOneIsReset)
{
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    g_OutgoingTimeOut = 600'000'000;
    // A limit of 64 lets the 16 connections of the floor linger.
    rlimit lowered = saved;
    lowered.rlim_cur = 64;
    for (int i = 0; i < 17; ++i) {
        const double socket = ConnectAndSend(eSocketType_TCP, kOwed / 4);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        Call("network_destroy", {Real(socket)});
        setrlimit(RLIMIT_NOFILE, &saved);
    }
    EXPECT_EQ(LogCount("the oldest of"), 1u) << Log();
    ExpectReset(peers.front(), kOwed / 4);
}

TEST_F(CutStreamTest, AConnectionStillOwedAtTheGamesEndIsReset)
{
    g_OutgoingTimeOut = 600'000'000;
    Call("network_destroy", {Real(ConnectAndSend(eSocketType_TCP))});
    Network_Shutdown();
    EXPECT_EQ(LogCount("closed at the game's end"), 1u) << Log();
    ExpectReset(peers.back());
}

}  // namespace
}  // namespace outgoingtest
