// The bound on the bytes waiting in all queues holds the script's sends
// only: the servers' own greetings, confirmations, upgrade answers and pongs
// go out with it full, and a send that the connection takes at once is
// never refused by it.
#include "tests/networking/OutgoingTestSupport.h"

namespace outgoingtest {
namespace {

using srvtest::Peer;
using srvtest::Words;

class OwnBytesTest : public OutgoingTest {
protected:
    // Hands the peer a Pump to run while it receives: both sides live on the test's thread, so the
    // game answers nothing unless its frames run.
    std::string Receive(Peer& peer, size_t count)
    {
        return peer.Receive(count, [this] { Pump(); });
    }

    // Leaves the fixture's server and port as they are, unlike Serve, so several servers can run
    // in one test; ports.back() is the newest one's port. These servers are not raw, so the
    // WebSocket kind sends its greeting in a frame after the upgrade.
    double ServeKind(int kind)
    {
        const int at = srvtest::FreePort();
        ports.push_back(at);
        return Number(Call("network_create_server", {Real(kind), Real(at), Real(8)}));
    }

    std::vector<int> ports;
};

// Fills the bound through one client that never reads, then checks on other connections what must
// still get through: sends where nothing waits, and the greeting, confirmation, upgrade answer and
// pong of servers made afterwards.
TEST_F(OwnBytesTest, AFullBoundRefusesNoneOfTheServersOwnBytesNorASendTakenAtOnce)
{
    g_OutgoingBound = 2 * kMegabyte;
    g_OutgoingTimeOut = 600'000'000;
    ASSERT_GE(Serve(kRawServer), 0);
    const double buffer = PatternBuffer(kMegabyte, 4);
    const double stalled = Join(kRawServer, Expected());
    ASSERT_GE(stalled, 0);
    // A WebSocket client socket of the game's, connected to its own server.
    ASSERT_GE(ServeKind(eSocketType_ws), 0);
    const double webSocketClient = Number(Call("network_create_socket", {Real(eSocketType_ws)}));
    const std::string url = "ws://127.0.0.1:" + std::to_string(ports.back()) + "/";
    ASSERT_EQ(Number(Call("network_connect", {Real(webSocketClient), dstest::Str(url.c_str()), Real(0)})), 0);
    ASSERT_TRUE(PumpUntil([&] { return EventsOf(kNetworkEventConnect).size() == 2; }));
    // Sends of halving sizes to a peer that never reads fill the bound to its last byte.
    int refused = 0;
    // The sizes run from 1 MB down to 1 byte, 21 in all, each sent until it is refused. Once a
    // single byte is refused no room is left, so the total equals the bound. The limit of 64 stops
    // a size that keeps being taken; it would log no refusal, and the count below would differ.
    for (int64_t size = kMegabyte; size > 0; size /= 2) {
        for (int sends = 0; sends < 64 && Send(kRawServer, stalled, buffer, size) == size;)
            ++sends;
        ++refused;
    }
    EXPECT_EQ(LogCount("bytes refused, "), size_t(refused));
    EXPECT_EQ(Outgoing_Total(), g_OutgoingBound);

    const double reader = Join(kRawServer, Expected().Patterned(1000, 4));
    ASSERT_GE(reader, 0);
    readers.back()->Start();
    EXPECT_EQ(Send(kRawServer, reader, buffer, 1000), 1000) << "the connection takes it at once";
    EXPECT_TRUE(PumpUntil([&] { return readers.back()->Read() >= 1000; }));
    EXPECT_TRUE(readers.back()->Whole());
    EXPECT_EQ(Number(Call("network_send_packet", {Real(webSocketClient), Real(buffer), Real(1000)})), 1000);
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventData).empty(); }));
    EXPECT_EQ(EventsOf(kNetworkEventData)[0].data.size(), 1000u);

    const size_t connects = EventsOf(kNetworkEventConnect).size();
    ASSERT_GE(ServeKind(eSocketType_TCP), 0);
    Peer framed(ports.back());
    ASSERT_EQ(Receive(framed, kHandshakeGreetingSize), std::string(kHandshakeGreeting, kHandshakeGreetingSize));
    framed.Send(Words({kHandshakeWordA, kHandshakeWordB, 16, 0}));
    EXPECT_EQ(Receive(framed, kHandshakeConfirmationSize), Words({kHandshakeWordC, kHandshakeWordD, 12}));

    ASSERT_GE(ServeKind(eSocketType_ws), 0);
    Peer webSocket(ports.back());
    webSocket.Send("GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + kUpgradeKey +
                   "\r\n\r\n");
    const std::string upgraded = WebSocketUpgrade_Answer(kUpgradeKey);
    EXPECT_EQ(Receive(webSocket, upgraded.size()), upgraded);
    const std::string greeting = ServerFrame(kWebSocketOpBinary,
                                             std::string(kHandshakeGreeting, kHandshakeGreetingSize));
    ASSERT_EQ(Receive(webSocket, greeting.size()), greeting);
    webSocket.Send(ClientFrame(kWebSocketOpBinary, Words({kHandshakeWordA, kHandshakeWordB, 16, 0})));
    const std::string confirmation = ServerFrame(kWebSocketOpBinary, Words({kHandshakeWordC, kHandshakeWordD, 12}));
    EXPECT_EQ(Receive(webSocket, confirmation.size()), confirmation);
    webSocket.Send(ClientFrame(kWebSocketOpPing, "are you there"));
    const std::string pong = ServerFrame(kWebSocketOpPong, "are you there");
    EXPECT_EQ(Receive(webSocket, pong.size()), pong);

    EXPECT_TRUE(PumpUntil([&] { return EventsOf(kNetworkEventConnect).size() == connects + 2; }));
    EXPECT_EQ(LogCount("send error"), 0u) << Log();
    EXPECT_FALSE(framed.closed);
    EXPECT_FALSE(webSocket.closed);
    FreeBuffer(buffer);
}

// The peer sends its request and resets at once, with no frame run in between, so the game finds a
// valid request whose reply can no longer go out. That must end in a logged send error and no
// event.
TEST_F(OwnBytesTest, AReplyThatCannotBeSentPostsNoConnect)
{
    struct Case {
        const char* rule;
        const Carriage& carriage;
        size_t greeting;
        std::string request;
    };
    const Case cases[] = {
        {"a framed client that answers and resets", kFramedServer, kHandshakeGreetingSize,
         Words({kHandshakeWordA, kHandshakeWordB, 16, 0})},
        {"a WebSocket client that asks for the upgrade and resets", kWebSocketServer, 0,
         "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + kUpgradeKey +
             "\r\n\r\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.rule);
        ASSERT_GE(Serve(test.carriage), 0);
        const int peer = nettest::ConnectTo(uint16_t(port));
        // Waits for the game to accept the peer, because no frame runs while the peer then reads
        // the framed server's greeting.
        ASSERT_TRUE(PumpUntil([&] { return LogCount("Connected: 127.0.0.1") == 1; }));
        EXPECT_EQ(streampeer::ReadExactly(peer, test.greeting).size(), test.greeting);
        streampeer::SendText(peer, test.request);
        // Lingering switched on with a time of zero makes close send a reset instead of an orderly
        // end.
        const linger abort{1, 0};
        setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close(peer);
        ASSERT_TRUE(PumpUntil([&] { return LogCount("send error") == 1; })) << Log();
        PumpFor(std::chrono::milliseconds(20));
        EXPECT_TRUE(events.empty()) << "no connect event, nor a disconnect";
        EXPECT_EQ(LogCount("WebSocket handshake completed"), 0u);
        Call("network_destroy", {Real(server)});
        // LogCount searches the whole log, so lines left by the first case would spoil the second
        // one's waits for a count of 1.
        consoles.debug.Clear();
    }
}

// A frame of 32 MB waits for the peer while 1000 pings arrive. After it the peer must read two
// pongs, those for ping 0 and ping 999; one for any of the 998 between would break the match.
TEST_F(OwnBytesTest, APeerThatPingsAndDoesNotReadHoldsOnePongAtMost)
{
    ASSERT_GE(Serve(kWebSocketServer), 0);
    constexpr int64_t kSize = 32 * kMegabyte;
    constexpr uint32_t kPings = 1000;
    const double buffer = PatternBuffer(kSize, 6);
    const std::string firstPong = ServerFrame(kWebSocketOpPong, Words({0}));
    const std::string lastPong = ServerFrame(kWebSocketOpPong, Words({kPings - 1}));
    // Spelled out and not taken from WireOf, because network_send_raw sends a frame without the
    // framed header that FramePrefix adds.
    const double client = Join(
        kWebSocketServer,
        Expected().Literal(FrameHeader(kSize)).Patterned(uint64_t(kSize), 6).Literal(firstPong).Literal(lastPong));
    ASSERT_GE(client, 0);
    EXPECT_EQ(Number(Call("network_send_raw", {Real(client), Real(buffer), Real(double(kSize))})), kSize);
    std::string pings;
    for (uint32_t i = 0; i < kPings; ++i)
        pings += ClientFrame(kWebSocketOpPing, Words({i}));
    StreamReader& reader = *readers.back();
    // The text message goes last in the same stream, so its data event shows that the game has
    // been through the pings before the reader starts.
    reader.Say(pings + ClientFrame(kWebSocketOpText, "read them all"));
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventData).empty(); }));
    EXPECT_EQ(EventsOf(kNetworkEventData)[0].data, "read them all");
    reader.Start();
    EXPECT_TRUE(PumpLong([&] { return reader.Read() >= reader.Size() || !reader.Matches(); }));
    // Gives a surplus pong time to arrive before the stream is judged.
    PumpFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(reader.Whole()) << reader.Read() << " of " << reader.Size() << " bytes read";
    FreeBuffer(buffer);
}

}  // namespace
}  // namespace outgoingtest
