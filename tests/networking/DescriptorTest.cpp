// Destroyed sockets give their descriptors back: at once when they owe
// their peers nothing, and those that linger are few, so that a game that
// connects, sends and destroys sockets at a steady pace, under a low limit
// of descriptors, still connects and opens files. A socket that cannot get
// a descriptor says so.
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>

#include "tests/networking/OutgoingTestSupport.h"

namespace outgoingtest {
namespace {

using dstest::Str;

class DescriptorTest : public OutgoingTest {
protected:
    void SetUp() override
    {
        OutgoingTest::SetUp();
        getrlimit(RLIMIT_NOFILE, &saved);
    }

    void TearDown() override
    {
        setrlimit(RLIMIT_NOFILE, &saved);
        OutgoingTest::TearDown();
    }

    void LimitDescriptors(rlim_t count)
    {
        rlimit lowered = saved;
        lowered.rlim_cur = count;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }

    rlimit saved{};
};

// A listener that never accepts: the connections it completes stay open in
// its queue, and none takes a descriptor of the test's.
int QueueingListener(int* port, int receiveBuffer)
{
    uint16_t bound = 0;
    const int listening = nettest::BoundSocket(SOCK_STREAM, &bound);
    if (receiveBuffer > 0)
        setsockopt(listening, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    listen(listening, 1024);
    *port = bound;
    return listening;
}

TEST_F(DescriptorTest, ManyConnectSendDestroyRoundsLeaveDescriptorsForTheGame)
{
    struct Case {
        const char* rule;
        // The peer's receive buffer: small enough that every socket is still
        // owed most of its bytes when it is destroyed.
        int receiveBuffer;
        int64_t size;
        bool owed;
    };
    const Case cases[] = {
        {"a peer that keeps its connections open", 0, 100, false},
        {"a peer that never reads", 2048, 100000, true},
    };
    constexpr int kRounds = 300;
    constexpr rlim_t kLimit = 256;
    g_OutgoingTimeOut = 600'000'000;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.rule);
        int listenPort = 0;
        const int listening = QueueingListener(&listenPort, test.receiveBuffer);
        const double buffer = PatternBuffer(test.size, 1);
        LimitDescriptors(kLimit);
        int connected = 0, sent = 0;
        for (int round = 0; round < kRounds; ++round) {
            const double socket = Number(Call("network_create_socket", {Real(eSocketType_TCP)}));
            connected += Number(Call("network_connect_raw", {Real(socket), Str("127.0.0.1"), Real(listenPort)})) == 0;
            sent += Number(Call("network_send_raw", {Real(socket), Real(buffer), Real(double(test.size))})) ==
                test.size;
            Call("network_destroy", {Real(socket)});
            Pump();
        }
        EXPECT_EQ(connected, kRounds);
        EXPECT_EQ(sent, kRounds);
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
            ("lx-descriptor-test-" + std::to_string(getpid()));
        FILE* file = fopen(path.c_str(), "w");
        EXPECT_NE(file, nullptr) << "a file opens";
        if (file)
            fclose(file);
        std::filesystem::remove(path);
        const double opened = Number(Call("network_create_server", {Real(0), Real(srvtest::FreePort()), Real(8)}));
        EXPECT_GE(opened, 0);
        if (test.owed) {
            EXPECT_GE(LogCount("the oldest of"), size_t(kRounds) - kLimit / 4) << "a quarter of the limit lingers";
        }
        setrlimit(RLIMIT_NOFILE, &saved);
        Network_Shutdown();
        close(listening);
        FreeBuffer(buffer);
    }
}

TEST_F(DescriptorTest, AtTheGameEndEverySocketStillOwedBytesGetsTheGrace)
{
    constexpr rlim_t kLimit = 128;
    constexpr int kClients = int(kLimit / 4) + 8;
    constexpr int64_t kSize = kMegabyte;
    // Forty megabytes may take a loaded machine longer than the runner's
    // second: the grace is what every socket gets, not how long it is.
    g_OutgoingGrace = 600'000'000;
    port = srvtest::FreePort();
    server = Number(Call("network_create_server_raw", {Real(0), Real(port), Real(64)}));
    ASSERT_GE(server, 0);
    const double buffer = PatternBuffer(kSize, 5);
    LimitDescriptors(kLimit);
    for (int i = 0; i < kClients; ++i) {
        const double client = Join(kRawServer, Expected().Patterned(uint64_t(kSize), 5));
        ASSERT_GE(client, 0);
        // A small send buffer keeps most of the bytes waiting in the queue.
        const int small = 4096;
        setsockopt(g_SocketSlots[int32_t(client)].socket->handle, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        EXPECT_EQ(Send(kRawServer, client, buffer, kSize), kSize);
    }
    EXPECT_GT(Outgoing_Total(), kClients * kSize / 2);
    for (auto& reader : readers)
        reader->Start();
    Network_Shutdown();
    EXPECT_EQ(LogCount("unsent"), 0u) << Log();
    for (size_t i = 0; i < readers.size(); ++i) {
        const StreamReader& reader = *readers[i];
        EXPECT_TRUE(PumpLong([&] { return reader.Ended(); })) << "client " << i;
        EXPECT_TRUE(reader.Whole()) << "client " << i << ": " << reader.Read() << " bytes read";
    }
    FreeBuffer(buffer);
}

TEST_F(DescriptorTest, AConnectWithoutADescriptorSaysSo)
{
    const int listening = QueueingListener(&port, 0);
    const double spared = Number(Call("network_create_socket", {Real(eSocketType_TCP)}));
    const double starved = Number(Call("network_create_socket", {Real(eSocketType_TCP)}));
    // The sanitizers check a call's dynamic type with descriptors of their
    // own the first time they meet it: the same calls run first while
    // descriptors are to spare.
    LimitDescriptors(saved.rlim_cur);
    EXPECT_EQ(Number(Call("network_connect_raw", {Real(spared), Str("127.0.0.1"), Real(port)})), 0);
    // The next descriptor the process would get is the first past the limit.
    const int next = dup(0);
    close(next);
    LimitDescriptors(rlim_t(next));
    const double connected = Number(Call("network_connect_raw", {Real(starved), Str("127.0.0.1"), Real(port)}));
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(connected, -1);
    EXPECT_EQ(LogCount("Error: Can't create socket\nError (WSAEMFILE): too many open files\n"), 1u) << Log();
    EXPECT_EQ(LogCount("Could not set socket option"), 0u);
    close(listening);
}

}  // namespace
}  // namespace outgoingtest
