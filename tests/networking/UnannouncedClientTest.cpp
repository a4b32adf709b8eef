// A server's client that has not yet completed its handshake or upgrade is
// not the game's to send to: its connect event has not come, and its id
// can only be one the game kept from a client it was told had left. A send
// to it is refused, so that the newcomer's handshake is not broken.
#include "tests/networking/OutgoingTestSupport.h"

namespace outgoingtest {
namespace {

class UnannouncedClientTest : public OutgoingTest { };

TEST_F(UnannouncedClientTest, ASendToAClientBeforeItsConnectEventIsRefused)
{
    struct Case {
        const Carriage* carriage;
        bool raw;
        // What the newcomer reads first, after its greeting when it has one.
        std::string first;
    };
    const Case cases[] = {
        {&kFramedServer, false, srvtest::Words({kHandshakeWordC, kHandshakeWordD, 12})},
        {&kWebSocketServer, true, "HTTP/1.1 101 Switching Protocols\r\n"},
    };
    const double buffer = PatternBuffer(32 * kMegabyte, 9);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.carriage->rule);
        port = srvtest::FreePort();
        server = Number(Call(test.raw ? "network_create_server_raw" : "network_create_server",
                             {Real(test.carriage->kind), Real(port), Real(8)}));
        ASSERT_GE(server, 0);
        // The first client reads nothing: once its connection takes no
        // more, a short time-out lets it go at the next poll.
        const double first = Join(*test.carriage, Expected());
        ASSERT_GE(first, 0);
        ASSERT_GT(Send(*test.carriage, first, buffer, 32 * kMegabyte), 0);
        PumpFor(std::chrono::milliseconds(300));
        g_OutgoingTimeOut = 50'000;
        ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventDisconnect).empty(); }));
        // The game has seen the first go: a newcomer takes its slot.
        const int newcomer = nettest::ConnectTo(uint16_t(port));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Network_Update();
        ASSERT_TRUE(InUse(first));
        ASSERT_NE(g_SocketSlots[int(first)].socket->state, kSocketStateConnected);
        // The game, not yet told, sends to the id it knows.
        const double small = PatternBuffer(100, 10);
        EXPECT_EQ(Send(*test.carriage, first, small, 100), -1);
        if (test.carriage == &kWebSocketServer) {
            streampeer::SendText(newcomer,
                                 "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: " +
                                     kUpgradeKey + "\r\n\r\n");
        } else {
            EXPECT_EQ(PumpRead(newcomer, kHandshakeGreetingSize),
                      std::string(kHandshakeGreeting, kHandshakeGreetingSize));
            streampeer::SendText(newcomer, srvtest::Words({kHandshakeWordA, kHandshakeWordB, 16, 0}));
        }
        EXPECT_EQ(PumpRead(newcomer, test.first.size()), test.first);
        ASSERT_TRUE(PumpUntil([&] { return EventsOf(kNetworkEventConnect).size() == 2; }));
        EXPECT_EQ(EventsOf(kNetworkEventConnect)[1].Number("socket"), int(first));
        close(newcomer);
        FreeBuffer(small);
        readers.clear();
        Network_Shutdown();
        g_OutgoingTimeOut = kOutgoingTimeOut;
        events.clear();
    }
    FreeBuffer(buffer);
}

}  // namespace
}  // namespace outgoingtest
