// The packet cap counts the same bytes on both ends: a packet that a send
// accepts is one that the engine's own readers take, and one they would
// refuse is refused by the send.
#include "tests/networking/OutgoingTestSupport.h"

namespace outgoingtest {
namespace {

using dstest::Str;

class PacketCapTest : public OutgoingTest {
protected:
    // A client socket of the kind connected to a server of its own kind; the
    // server's client id.
    double ConnectPair(int kind, bool framed)
    {
        port = srvtest::FreePort();
        server = Number(
            Call(framed ? "network_create_server" : "network_create_server_raw", {Real(kind), Real(port), Real(8)}));
        socket = Number(Call("network_create_socket", {Real(kind)}));
        const std::string address = kind == eSocketType_ws ? "ws://127.0.0.1:" + std::to_string(port) + "/"
                                                           : std::string("127.0.0.1");
        const double connected = Number(
            Call(framed ? "network_connect" : "network_connect_raw",
                 {Real(socket), Str(address.c_str()), Real(kind == eSocketType_ws ? 0 : port)}));
        if (connected != 0 || !PumpUntil([&] { return !EventsOf(kNetworkEventConnect).empty(); }))
            return -1;
        return EventsOf(kNetworkEventConnect)[0].Number("socket");
    }

    double socket = -1;
};

constexpr int64_t kCap = int64_t(64) << 20;

TEST_F(PacketCapTest, ASendIsAcceptedExactlyWhenItsReaderTakesIt)
{
    struct Case {
        const char* rule;
        int kind;
        bool framed;
        const char* builtin;
        // The largest payload accepted, and what its send reports.
        int64_t largest;
        int64_t reported;
    };
    const Case cases[] = {
        {"framed TCP packets", eSocketType_TCP, true, "network_send_packet", kCap, kCap + 12},
        {"framed packets in WebSocket frames", eSocketType_ws, true, "network_send_packet", kCap - 12, kCap - 12},
        {"raw WebSocket messages", eSocketType_ws, false, "network_send_raw", kCap, kCap},
    };
    const double buffer = PatternBuffer(kCap + 1, 8);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.rule);
        const double client = ConnectPair(test.kind, test.framed);
        ASSERT_GE(client, 0) << Log();
        // Both ways: from the client socket to the server's client, and back.
        for (const double from : {socket, client}) {
            const double to = from == socket ? client : socket;
            EXPECT_EQ(Number(Call(test.builtin, {Real(from), Real(buffer), Real(double(test.largest + 1))})), -1);
            EXPECT_EQ(Number(Call(test.builtin, {Real(from), Real(buffer), Real(double(test.largest))})),
                      test.reported);
            ASSERT_TRUE(PumpLong([&] { return !EventsOf(kNetworkEventData).empty(); })) << Log();
            const srvtest::NetEvent& data = *std::find_if(
                events.begin(), events.end(),
                [](const srvtest::NetEvent& event) { return event.Type() == kNetworkEventData; });
            EXPECT_EQ(data.Number("id"), int(to));
            EXPECT_EQ(int64_t(data.data.size()), test.largest);
            EXPECT_EQ(std::memcmp(data.data.data(), Buffer_Get(int32_t(buffer))->data, data.data.size()), 0);
            events.clear();
        }
        EXPECT_TRUE(InUse(client));
        EXPECT_EQ(LogCount("Disconnected"), 0u) << "the connection is kept";
        Call("network_destroy", {Real(socket)});
        Call("network_destroy", {Real(server)});
        events.clear();
    }
    FreeBuffer(buffer);
}

}  // namespace
}  // namespace outgoingtest
