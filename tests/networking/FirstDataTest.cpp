// What follows the last record of a handshake in the same read is the
// connection's first data: peers written apart that send their handshake
// answer, upgrade request or upgrade answer together with their first
// packets, in one write or cut in two at odd places, to the game's servers
// and from the game's servers to its clients.
#include <optional>

#include "tests/networking/OutgoingTestSupport.h"

namespace outgoingtest {
namespace {

using dstest::Str;
using srvtest::Words;

const std::string kGreeting(kHandshakeGreeting, kHandshakeGreetingSize);
const std::string kAnswer = Words({kHandshakeWordA, kHandshakeWordB, 16, 0});
const std::string kConfirmation = Words({kHandshakeWordC, kHandshakeWordD, 12});

std::string Packet(const std::string& payload)
{
    return FramedHeader(int64_t(payload.size())) + payload;
}

std::string UpgradeRequest()
{
    return "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + kUpgradeKey +
        "\r\n\r\n";
}

// Where the last write is cut in two, counted from the end of the handshake's
// bytes in it: inside the last record, at its end, inside the first header,
// mask key and payload. None: one write.
const std::optional<int> kCuts[] = {std::nullopt, -3, -1, 0, 1, 5, 13};

class FirstDataTest : public OutgoingTest {
protected:
    // Writes the bytes, in two writes when the cut falls inside them; the
    // game reads the first before the second is written.
    void WriteCut(int fd, const std::string& bytes, size_t handshake, std::optional<int> cut)
    {
        const int64_t at = int64_t(handshake) + cut.value_or(0);
        if (cut && at > 0 && at < int64_t(bytes.size())) {
            streampeer::SendText(fd, bytes.substr(0, size_t(at)));
            PumpFor(std::chrono::milliseconds(20));
            streampeer::SendText(fd, bytes.substr(size_t(at)));
            return;
        }
        streampeer::SendText(fd, bytes);
    }

    std::vector<std::string> DataOf(double id) const
    {
        std::vector<std::string> payloads;
        for (const srvtest::NetEvent& event : EventsOf(kNetworkEventData)) {
            if (event.Number("id") == int(id))
                payloads.push_back(event.data);
        }
        return payloads;
    }
};

TEST_F(FirstDataTest, TheGamesServersTakeWhatFollowsAClientsHandshake)
{
    struct Case {
        const char* rule;
        int kind;
        bool raw;
        // What the peer reads before it writes.
        size_t greeting;
        std::string handshake;
        std::string data;
        std::vector<std::string> payloads;
    };
    const Case cases[] = {
        {"a framed TCP client's answer and two packets",
         eSocketType_TCP,
         false,
         kHandshakeGreetingSize,
         kAnswer,
         Packet("first") + Packet("second packet"),
         {"first", "second packet"}},
        {"a WebSocket client's upgrade request and two frames",
         eSocketType_ws,
         true,
         0,
         UpgradeRequest(),
         ClientFrame(kWebSocketOpBinary, "first") + ClientFrame(kWebSocketOpText, "second frame"),
         {"first", "second frame"}},
        {"a framed WebSocket client's upgrade request, then its answer and a packet",
         eSocketType_ws,
         false,
         0,
         UpgradeRequest(),
         ClientFrame(kWebSocketOpBinary, kAnswer) + ClientFrame(kWebSocketOpBinary, Packet("first")),
         {"first"}},
        {"a framed WebSocket client's upgrade request and answer, then a packet",
         eSocketType_ws,
         false,
         0,
         UpgradeRequest() + ClientFrame(kWebSocketOpBinary, kAnswer),
         ClientFrame(kWebSocketOpBinary, Packet("first")),
         {"first"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.rule);
        port = srvtest::FreePort();
        server = Number(Call(test.raw ? "network_create_server_raw" : "network_create_server",
                             {Real(test.kind), Real(port), Real(8)}));
        ASSERT_GE(server, 0);
        for (const std::optional<int> cut : kCuts) {
            SCOPED_TRACE(cut ? "cut at " + std::to_string(*cut) : "one write");
            const int peer = nettest::ConnectTo(uint16_t(port));
            EXPECT_EQ(PumpRead(peer, test.greeting).size(), test.greeting);
            WriteCut(peer, test.handshake + test.data, test.handshake.size(), cut);
            ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventConnect).empty(); })) << Log();
            const double client = EventsOf(kNetworkEventConnect)[0].Number("socket");
            EXPECT_TRUE(PumpUntil([&] { return DataOf(client).size() >= test.payloads.size(); })) << Log();
            PumpFor(std::chrono::milliseconds(10));
            EXPECT_EQ(DataOf(client), test.payloads);
            close(peer);
            ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventDisconnect).empty(); }));
            EXPECT_EQ(EventsOf(kNetworkEventConnect).size(), 1u);
            EXPECT_EQ(LogCount("login failed") + LogCount("WS handshake failed"), 0u) << Log();
            events.clear();
        }
        Call("network_destroy", {Real(server)});
    }
}

TEST_F(FirstDataTest, TheGamesClientsTakeWhatFollowsAServersHandshake)
{
    struct Case {
        const char* rule;
        int kind;
        bool framed;
        // The peer answers the upgrade request, ahead of its first write.
        bool upgrade;
        // Its first write, when it makes one before the last, and what it reads then.
        std::string first;
        size_t reads;
        // Its last write: the end of the handshake, then the first packets.
        std::string handshake;
        std::string data;
        std::vector<std::string> payloads;
    };
    const size_t answerFrame = 2 + 4 + size_t(kHandshakeAnswerSize);
    const Case cases[] = {
        {"a framed TCP server's confirmation and two packets",
         eSocketType_TCP,
         true,
         false,
         kGreeting,
         kHandshakeAnswerSize,
         kConfirmation,
         Packet("first") + Packet("second packet"),
         {"first", "second packet"}},
        {"a framed TCP server that greets, confirms and sends before the answer",
         eSocketType_TCP,
         true,
         false,
         "",
         0,
         kGreeting + kConfirmation,
         Packet("first"),
         {"first"}},
        {"a WebSocket server's upgrade answer and two frames",
         eSocketType_ws,
         false,
         true,
         "",
         0,
         "",
         ServerFrame(kWebSocketOpBinary, "first") + ServerFrame(kWebSocketOpText, "second frame"),
         {"first", "second frame"}},
        {"a framed WebSocket server's upgrade answer and greeting, then its confirmation and a packet",
         eSocketType_ws,
         true,
         true,
         ServerFrame(kWebSocketOpBinary, kGreeting),
         answerFrame,
         ServerFrame(kWebSocketOpBinary, kConfirmation),
         ServerFrame(kWebSocketOpBinary, Packet("first")),
         {"first"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.rule);
        for (const std::optional<int> cut : kCuts) {
            SCOPED_TRACE(cut ? "cut at " + std::to_string(*cut) : "one write");
            uint16_t listenPort = 0;
            const int listening = nettest::Listener(&listenPort);
            const double socket = Number(Call("network_create_socket", {Real(test.kind)}));
            const std::string address = test.kind == eSocketType_ws
                ? "ws://127.0.0.1:" + std::to_string(listenPort) + "/"
                : std::string("127.0.0.1");
            ASSERT_EQ(
                Number(Call(test.framed ? "network_connect_async" : "network_connect_raw_async",
                            {Real(socket), Str(address.c_str()), Real(test.kind == eSocketType_ws ? 0 : listenPort)})),
                socket);
            const int peer = PumpAccept(listening);
            close(listening);
            ASSERT_GE(peer, 0);
            std::string ahead = test.upgrade ? UpgradeAnswerFor(PumpReadHead(peer)) : "";
            if (!test.first.empty()) {
                streampeer::SendText(peer, ahead + test.first);
                ahead.clear();
                EXPECT_EQ(PumpRead(peer, test.reads).size(), test.reads);
            }
            WriteCut(peer, ahead + test.handshake + test.data, ahead.size() + test.handshake.size(), cut);
            EXPECT_TRUE(PumpUntil([&] { return DataOf(socket).size() >= test.payloads.size(); })) << Log();
            PumpFor(std::chrono::milliseconds(10));
            EXPECT_EQ(DataOf(socket), test.payloads);
            ASSERT_EQ(EventsOf(kNetworkEventConnectResult).size(), 1u);
            EXPECT_EQ(EventsOf(kNetworkEventConnectResult)[0].Number("succeeded"), 1);
            Call("network_destroy", {Real(socket)});
            close(peer);
            events.clear();
        }
    }
}

}  // namespace
}  // namespace outgoingtest
