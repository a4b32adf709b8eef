// A connect on a client socket that is still connected fails, as it would
// on any system that does not take a finished connect for a new one, and
// closes the old connection with what still waited for it: the next connect
// opens a new one, and its peer gets only the bytes sent to it. What the old
// connection left of a packet cut short is none of the new one's.
#include "Files/Networking/Network_Config.h"
#include "tests/networking/OutgoingTestSupport.h"
#include "tests/networking/PlainPeerSupport.h"

namespace outgoingtest {
namespace {

using dstest::Str;

class ReconnectTest : public OutgoingTest {
protected:
    // A connect that waits does not wait long.
    void SetUp() override
    {
        OutgoingTest::SetUp();
        g_network_connect_timeout = 2000;
    }
    void TearDown() override
    {
        g_network_connect_timeout = 50000;
        OutgoingTest::TearDown();
    }
};

TEST_F(ReconnectTest, AConnectedSocketConnectsAnewOnlyAfterItsOldConnectionWentWithItsBytes)
{
    uint16_t firstPort = 0, secondPort = 0;
    const int firstListening = nettest::Listener(&firstPort);
    const int secondListening = nettest::Listener(&secondPort);
    const double buffer = PatternBuffer(32 * kMegabyte, 4);
    const double hello = PatternBuffer(5, 5);
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        const double socket = Number(Call("network_create_socket", {Real(eSocketType_TCP)}));
        ASSERT_EQ(Number(Call("network_connect_raw", {Real(socket), Str("127.0.0.1"), Real(firstPort)})), 0);
        const int first = accept(firstListening, nullptr, nullptr);
        // The first peer reads nothing: most of the bytes wait in the queue.
        EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(buffer), Real(32.0 * kMegabyte)})),
                  32 * kMegabyte);
        ASSERT_GT(Outgoing_Total(), 0);
        const char* connect = async ? "network_connect_raw_async" : "network_connect_raw";
        EXPECT_EQ(Number(Call(connect, {Real(socket), Str("127.0.0.1"), Real(secondPort)})), -1);
        EXPECT_EQ(LogCount("Could not set socket option"), 1u) << Log();
        EXPECT_EQ(LogCount("bytes unsent dropped with the last connection"), 1u) << Log();
        EXPECT_EQ(Outgoing_Total(), 0);
        EXPECT_EQ(Number(Call(connect, {Real(socket), Str("127.0.0.1"), Real(secondPort)})), async ? socket : 0);
        const int second = PumpAccept(secondListening);
        ASSERT_GE(second, 0);
        if (async) {
            ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventConnectResult).empty(); }));
        }
        EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(hello), Real(5)})), 5);
        Call("network_destroy", {Real(socket)});
        bool ended = false;
        const std::string got = PumpRead(second, 1000, &ended);
        EXPECT_TRUE(got == std::string("\x05\x88\x0b\x8e\x11", 5)) << got.size() << " bytes read";
        EXPECT_TRUE(ended);
        close(first);
        close(second);
        consoles.debug.Clear();
        events.clear();
    }
    close(firstListening);
    close(secondListening);
    FreeBuffer(buffer);
    FreeBuffer(hello);
}

// The number the log's line on the bytes a reconnect dropped gives; -1 without one.
long long DroppedBytes(const std::string& log)
{
    const size_t at = log.find(" bytes unsent dropped with the last connection");
    if (at == std::string::npos)
        return -1;
    const size_t start = log.rfind(' ', at - 1) + 1;
    return std::stoll(log.substr(start, at - start));
}

TEST_F(ReconnectTest, AWebSocketClientConnectedAgainResetsTheOldPeerStillOwedBytes)
{
    constexpr int kMessages = 64;
    uint16_t firstPort = 0, secondPort = 0;
    const plainpeer::Owned firstListening(nettest::Listener(&firstPort));
    const plainpeer::Owned secondListening(nettest::Listener(&secondPort));
    const double buffer = PatternBuffer(kMegabyte, 6);
    const double hello = PatternBuffer(5, 7);
    const double socket = Number(Call("network_create_socket", {Real(eSocketType_ws)}));
    // Connects the socket to a plain server that answers its upgrade; the server's end, or -1.
    auto connectTo = [&](int listening, uint16_t listeningPort) {
        const std::string url = "ws://127.0.0.1:" + std::to_string(listeningPort) + "/";
        const size_t results = EventsOf(kNetworkEventConnectResult).size();
        if (Number(Call("network_connect_raw_async", {Real(socket), Str(url.c_str()), Real(listeningPort)})) != socket)
            return -1;
        const int peer = PumpAccept(listening);
        if (peer < 0 || !plainpeer::SendAll(peer, plainpeer::UpgradeAnswer(PumpReadHead(peer))))
            return -1;
        PumpUntil([&] { return EventsOf(kNetworkEventConnectResult).size() > results; });
        return peer;
    };
    const plainpeer::Owned first(connectTo(firstListening.fd, firstPort));
    ASSERT_GE(first.fd, 0);
    // The first server reads nothing: most of the messages wait in the client's queue.
    for (int i = 0; i < kMessages; ++i)
        ASSERT_EQ(Number(Call("network_send_raw", {Real(socket), Real(buffer), Real(double(kMegabyte))})), kMegabyte);
    const plainpeer::Owned second(connectTo(secondListening.fd, secondPort));
    ASSERT_GE(second.fd, 0);
    const long long dropped = DroppedBytes(Log());
    EXPECT_GT(dropped, 0) << Log();
    EXPECT_EQ(LogCount("bytes unsent dropped with the last connection"), 1u) << Log();
    // The old server reads what reached it, then an error, never a clean end.
    bool ended = false, broken = false;
    const std::string reached = PumpRead(first.fd, size_t(kMessages) * size_t(kMegabyte + 16), &ended, &broken);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(broken) << reached.size() << " bytes read, then a clean end";
    EXPECT_LE(int64_t(reached.size()) + dropped, kMessages * (kMegabyte + 14));
    // The new server gets the new connection's message alone: one masked frame of five bytes.
    ASSERT_EQ(Number(Call("network_send_raw", {Real(socket), Real(hello), Real(5)})), 5);
    const std::string frame = PumpRead(second.fd, 11);
    ASSERT_EQ(frame.size(), 11u);
    EXPECT_EQ(uint8_t(frame[0]), 0x82);
    EXPECT_EQ(uint8_t(frame[1]), 0x85);
    std::string payload;
    for (size_t i = 0; i < 5; ++i)
        payload.push_back(char(frame[6 + i] ^ frame[2 + (i & 3)]));
    EXPECT_EQ(payload, std::string("\x07\x8a\x0d\x90\x13", 5));
    Call("network_destroy", {Real(socket)});
    FreeBuffer(buffer);
    FreeBuffer(hello);
}

// A client socket connected anew after its peer ended the connection in the
// middle of a framed packet.
struct CutPacketCase {
    const char* name;
    int kind;
    bool reset;
    // The data events, in order: a raw WebSocket client takes the cut message as it is.
    std::vector<std::string> data;
};

TEST_F(ReconnectTest, APacketCutShortByTheOldConnectionIsNotJoinedToTheNewOnesBytes)
{
    const CutPacketCase cases[] = {
        {"a TCP socket whose peer ended its stream", eSocketType_TCP, false, {"hello"}},
        {"a TCP socket whose peer reset", eSocketType_TCP, true, {"hello"}},
        {"a WebSocket client whose server ended its stream",
         eSocketType_ws,
         false,
         {FramedHeader(10) + "0123", "hello"}},
    };
    for (const CutPacketCase& test : cases) {
        SCOPED_TRACE(test.name);
        const bool webSocket = test.kind == eSocketType_ws;
        const double socket = Number(Call("network_create_socket", {Real(test.kind)}));
        // Connects the socket to a new listener of the test's: the peer's end, or -1.
        auto connectPeer = [&] {
            uint16_t listeningPort = 0;
            const int listening = nettest::Listener(&listeningPort);
            const std::string address = webSocket ? "ws://127.0.0.1:" + std::to_string(listeningPort) + "/"
                                                  : "127.0.0.1";
            const size_t results = EventsOf(kNetworkEventConnectResult).size();
            // A socket whose old connection is still open fails the first connect and closes it.
            for (int attempt = 0; attempt < 2; ++attempt) {
                if (Number(Call("network_connect_raw_async",
                                {Real(socket), Str(address.c_str()), Real(listeningPort)})) == socket)
                    break;
            }
            const int peer = PumpAccept(listening);
            close(listening);
            if (peer < 0)
                return -1;
            std::thread upgrade([&] {
                if (webSocket)
                    AnswerUpgrade(peer);
            });
            PumpUntil([&] { return EventsOf(kNetworkEventConnectResult).size() > results; });
            upgrade.join();
            return peer;
        };
        // What a peer sends, in a frame of its own to a WebSocket client.
        auto carried = [&](const std::string& bytes) {
            return webSocket ? ServerFrame(kWebSocketOpBinary, bytes) : bytes;
        };
        const int first = connectPeer();
        ASSERT_GE(first, 0);
        streampeer::SendText(first, carried(FramedHeader(10) + "0123"));
        PumpFor(std::chrono::milliseconds(100));
        if (test.reset) {
            const linger abort{1, 0};
            setsockopt(first, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        close(first);
        PumpFor(std::chrono::milliseconds(100));
        const int second = connectPeer();
        ASSERT_GE(second, 0);
        streampeer::SendText(second, carried(FramedHeader(5) + "hello"));
        ASSERT_TRUE(PumpUntil([&] { return EventsOf(kNetworkEventData).size() >= test.data.size(); }));
        PumpFor(std::chrono::milliseconds(50));
        std::vector<std::string> data;
        for (const srvtest::NetEvent& event : EventsOf(kNetworkEventData))
            data.push_back(event.data);
        EXPECT_EQ(data, test.data);
        close(second);
        Call("network_destroy", {Real(socket)});
        events.clear();
    }
}

}  // namespace
}  // namespace outgoingtest
