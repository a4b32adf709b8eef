// Servers: accepting and refusing clients, the handshake's answer, the
// connect and disconnect events, and what destroying a server frees.
#include "Files/Networking/Network_Config.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/WebSocket/WebSocket_Upgrade.h"
#include "tests/networking/ServerTestSupport.h"

namespace {

using dstest::Real;
using srvtest::Peer;
using srvtest::Words;

const std::string kClientAnswer = Words({kHandshakeWordA, kHandshakeWordB, 16, 0});
const std::string kServerGreeting(kHandshakeGreeting, kHandshakeGreetingSize);

class ServerTest : public srvtest::NetworkTest {
protected:
    // A framed (or raw) TCP server on a free port.
    double Serve(int maxClients, bool raw = false)
    {
        port = srvtest::FreePort();
        return Number(
            Call(raw ? "network_create_server_raw" : "network_create_server", {Real(0), Real(port), Real(maxClients)}));
    }

    std::string Receive(Peer& peer, size_t count, std::chrono::milliseconds wait = std::chrono::milliseconds(2000))
    {
        return peer.Receive(
            count, [this] { Pump(); }, wait);
    }

    int port = 0;
};

TEST_F(ServerTest, WithOneClientAllowedTheSecondIsRefusedAndTheFirstKept)
{
    const double server = Serve(1);
    ASSERT_GE(server, 0);
    Peer first(port);
    ASSERT_EQ(Receive(first, kServerGreeting.size()), kServerGreeting);
    first.Send(kClientAnswer);
    ASSERT_EQ(Receive(first, 12), Words({kHandshakeWordC, kHandshakeWordD, 12}));
    Peer second(port);
    EXPECT_EQ(Receive(second, 6), "LX:BYE");
    EXPECT_EQ(Receive(second, 1), "");
    EXPECT_TRUE(second.closed);
    EXPECT_NE(Log().find("Client Refused: 127.0.0.1\n"), std::string::npos) << Log();
    ASSERT_EQ(EventsOf(kNetworkEventConnect).size(), 1u);
    first.Send("still here");
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventData).empty(); }));
    EXPECT_EQ(EventsOf(kNetworkEventData)[0].data, "still here");
    EXPECT_FALSE(first.closed);
}

TEST_F(ServerTest, AWrongAnswerClosesTheClientWithoutAnEvent)
{
    ASSERT_GE(Serve(4), 0);
    Peer peer(port);
    ASSERT_EQ(Receive(peer, kServerGreeting.size()), kServerGreeting);
    peer.Send(Words({kHandshakeWordA, 0x12345678, 16, 0}));
    EXPECT_EQ(Receive(peer, 1), "");
    EXPECT_TRUE(peer.closed) << "the server closed the connection";
    EXPECT_NE(Log().find("ERROR: login failed\n"), std::string::npos);
    PumpFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(events.empty());
}

TEST_F(ServerTest, ARawServerPostsTheConnectAtAcceptAndDeliversBytesAsTheyCome)
{
    const double server = Serve(4, true);
    ASSERT_GE(server, 0);
    Peer peer(port);
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventConnect).empty(); }));
    const srvtest::NetEvent connect = EventsOf(kNetworkEventConnect)[0];
    EXPECT_EQ(connect.Number("id"), int(server));
    EXPECT_EQ(connect.Number("port"), port);
    EXPECT_EQ(connect.map.at("ip"), "127.0.0.1");
    EXPECT_EQ(Receive(peer, 1, std::chrono::milliseconds(50)), "") << "no greeting";
    peer.Send("raw");
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventData).empty(); }));
    EXPECT_EQ(EventsOf(kNetworkEventData)[0].Number("id"), connect.Number("socket"));
}

TEST_F(ServerTest, OnlyAClientThatCompletedTheHandshakePostsItsDisconnect)
{
    ASSERT_GE(Serve(4), 0);
    {
        Peer early(port);
        ASSERT_EQ(Receive(early, kServerGreeting.size()), kServerGreeting);
    }
    ASSERT_TRUE(PumpUntil([&] { return Log().find("Disconnected") != std::string::npos; }));
    EXPECT_TRUE(events.empty());
    {
        Peer joined(port);
        ASSERT_EQ(Receive(joined, kServerGreeting.size()), kServerGreeting);
        joined.Send(kClientAnswer);
        ASSERT_TRUE(PumpUntil([&] { return EventsOf(kNetworkEventConnect).size() == 1; }));
    }
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventDisconnect).empty(); }));
    PumpFor(std::chrono::milliseconds(20));
    ASSERT_EQ(EventsOf(kNetworkEventDisconnect).size(), 1u);
    EXPECT_EQ(EventsOf(kNetworkEventDisconnect)[0].map.at("socket"),
              EventsOf(kNetworkEventConnect)[0].map.at("socket"));
}

TEST_F(ServerTest, ClientsSilentPastTheConnectTimeOutGiveTheirPlacesBack)
{
    struct SilentCase {
        const char* rule;
        int kind;
        std::string greeting;
    };
    const std::vector<SilentCase> cases = {
        {"a framed client that never answers the greeting", 0, kServerGreeting},
        {"a WebSocket client that never asks for the upgrade", 6, ""},
    };
    g_network_connect_timeout = 200;
    for (const SilentCase& test : cases) {
        SCOPED_TRACE(test.rule);
        port = srvtest::FreePort();
        const double server = Number(Call("network_create_server", {Real(test.kind), Real(port), Real(2)}));
        ASSERT_GE(server, 0);
        Peer first(port), second(port);
        EXPECT_EQ(Receive(first, test.greeting.size()), test.greeting);
        EXPECT_EQ(Receive(second, test.greeting.size()), test.greeting);
        EXPECT_EQ(Receive(first, 1), "");
        EXPECT_TRUE(first.closed) << "dropped after the time-out";
        EXPECT_EQ(Receive(second, 1), "");
        EXPECT_TRUE(second.closed);
        EXPECT_EQ(consoles.debug.Count(") Disconnected: 127.0.0.1\n"), 2) << Log();
        Peer later(port);
        const std::string refusal = "LX:BYE";
        EXPECT_NE(Receive(later, refusal.size(), std::chrono::milliseconds(100)), refusal) << "a place is free";
        EXPECT_FALSE(later.closed);
        EXPECT_TRUE(events.empty()) << "no disconnect event before the handshake";
        Number(Call("network_destroy", {Real(server)}));
        consoles.debug.Clear();
    }
    g_network_connect_timeout = kDefaultConnectTimeout;
}

TEST_F(ServerTest, DestroyingAServerFreesItsClientsIds)
{
    const double server = Serve(4, true);
    Peer a(port), b(port);
    ASSERT_TRUE(PumpUntil([&] { return EventsOf(kNetworkEventConnect).size() == 2; }));
    Number(Call("network_destroy", {Real(server)}));
    EXPECT_EQ(Receive(a, 1), "");
    EXPECT_TRUE(a.closed);
    EXPECT_EQ(Number(Call("network_create_socket", {Real(0)})), 0);
    EXPECT_EQ(Number(Call("network_create_socket", {Real(0)})), 1);
    EXPECT_EQ(Number(Call("network_create_socket", {Real(0)})), 2);
}

TEST_F(ServerTest, AFailedUpgradeClosesTheClientWithItsReason)
{
    struct FailedCase {
        const char* rule;
        std::string request;
        const char* reason;
    };
    const std::string headers =
        "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n";
    const FailedCase cases[] = {
        {"a value the upgrade refuses, and a ping in the same write",
         "GET / HTTP/1.1\r\nUpgrade: webSocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n\r\n"
         "\x89\x80\x01\x02\x03\x04",
         "'Upgrade' is not 'websocket'"},
        {"no request at all, refused at once", kClientAnswer, "first packet isn't a HTTP request"},
        {"a head that does not end within its cap", headers + "X-Padding: " + std::string(kWebSocketRequestCap, 'a'),
         "request header too long"},
    };
    port = srvtest::FreePort();
    ASSERT_GE(Number(Call("network_create_server", {Real(6), Real(port), Real(4)})), 0);
    for (const FailedCase& test : cases) {
        SCOPED_TRACE(test.rule);
        Peer peer(port);
        peer.Send(test.request);
        EXPECT_EQ(Receive(peer, 1), "") << "no answer";
        EXPECT_TRUE(peer.closed);
        EXPECT_NE(Log().find("WS handshake failed (" + std::string(test.reason) + ").\n"), std::string::npos) << Log();
        EXPECT_TRUE(events.empty());
        consoles.debug.Clear();
    }
}

TEST_F(ServerTest, ADatagramServerDeliversWithTheSendersAddress)
{
    port = srvtest::FreePort(SOCK_DGRAM);
    const double server = Number(Call("network_create_server", {Real(1), Real(port), Real(4)}));
    ASSERT_GE(server, 0);
    const int out = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(out, "ping", 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    getsockname(out, reinterpret_cast<sockaddr*>(&from), &length);
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventData).empty(); }));
    close(out);
    const srvtest::NetEvent data = EventsOf(kNetworkEventData)[0];
    EXPECT_EQ(data.Number("id"), int(server));
    EXPECT_EQ(data.data, "ping");
    EXPECT_EQ(data.map.at("ip"), "127.0.0.1");
    EXPECT_EQ(data.Number("port"), ntohs(from.sin_port));
}

}  // namespace
