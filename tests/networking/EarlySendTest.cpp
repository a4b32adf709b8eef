// A client socket's sends made before its connection is ready for them: they
// wait behind the framed handshake or the WebSocket upgrade and go once it is
// done, and a connect that fails drops them with its result.
#include "tests/networking/OutgoingTestSupport.h"

namespace outgoingtest {
namespace {

using dstest::Str;

// Tests keep the client socket's id in the socket field rather than in a local, because
// DataOfClients uses it to tell the two ends of the connection apart.
class EarlySendTest : public OutgoingTest {
protected:
    // The payloads of the data events of the server's clients.
    std::vector<std::string> DataOfClients() const
    {
        // Client and server run in the same game, so both ends' data events land in one list.
        // Events carrying the client's own id are skipped and the rest keep their order of
        // arrival, which lets a test check order as well as content.
        std::vector<std::string> payloads;
        for (const srvtest::NetEvent& event : EventsOf(kNetworkEventData)) {
            if (event.Number("id") != int(socket))
                payloads.push_back(event.data);
        }
        return payloads;
    }

    double socket = -1;
};

// The expected text for a PatternBuffer of the same size and seed, so a received payload can be
// compared whole.
std::string PatternText(int64_t n, uint8_t seed)
{
    std::string bytes(size_t(n), '\0');
    streampeer::FillPattern(reinterpret_cast<uint8_t*>(bytes.data()), 0, size_t(n), seed);
    return bytes;
}

TEST_F(EarlySendTest, SendsRightAfterAnAsynchronousConnectGoAfterTheHandshake)
{
    struct Case {
        const char* rule;
        int kind;
        bool framed;
        const char* builtin;
        // What the send returns for a 100-byte payload. The framed TCP client counts 12 bytes more
        // than the payload, the WebSocket ones the payload alone.
        double reported;
    };
    const Case cases[] = {
        {"a framed TCP client", eSocketType_TCP, true, "network_send_packet", 112},
        {"a framed WebSocket client", eSocketType_ws, true, "network_send_packet", 100},
        {"a raw WebSocket client", eSocketType_ws, false, "network_send_raw", 100},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.rule);
        port = srvtest::FreePort();
        server = Number(Call(test.framed ? "network_create_server" : "network_create_server_raw",
                             {Real(test.kind), Real(port), Real(8)}));
        ASSERT_GE(server, 0);
        socket = Number(Call("network_create_socket", {Real(test.kind)}));
        const std::string address = test.kind == eSocketType_ws ? "ws://127.0.0.1:" + std::to_string(port) + "/"
                                                                : std::string("127.0.0.1");
        // The asynchronous connect returns the socket's own id when it starts. A WebSocket client
        // passes port 0 because its URL already carries the port.
        ASSERT_EQ(Number(Call(test.framed ? "network_connect_async" : "network_connect_raw_async",
                              {Real(socket), Str(address.c_str()), Real(test.kind == eSocketType_ws ? 0 : port)})),
                  socket);
        const double first = PatternBuffer(100, 1);
        const double second = PatternBuffer(3000, 2);
        // No update is pumped between the connect and these two sends, so both are made while the
        // connect result is still to come.
        EXPECT_EQ(Number(Call(test.builtin, {Real(socket), Real(first), Real(100)})), test.reported);
        // The second payload is 2900 bytes longer and the extra per packet stays the same: 112 +
        // 2900 = 3012 for framed TCP, 100 + 2900 = 3000 for WebSocket.
        EXPECT_EQ(Number(Call(test.builtin, {Real(socket), Real(second), Real(3000)})), test.reported + 2900);
        ASSERT_TRUE(PumpUntil([&] { return DataOfClients().size() == 2; })) << Log();
        ASSERT_EQ(EventsOf(kNetworkEventConnectResult).size(), 1u);
        EXPECT_EQ(EventsOf(kNetworkEventConnectResult)[0].Number("succeeded"), 1);
        EXPECT_EQ(EventsOf(kNetworkEventConnect).size(), 1u);
        // The payloads differ in length and seed, so swapped, merged or damaged sends would all
        // fail the comparison.
        EXPECT_EQ(DataOfClients(), (std::vector<std::string>{PatternText(100, 1), PatternText(3000, 2)}));
        EXPECT_EQ(LogCount("login failed"), 0u) << Log();
        Call("network_destroy", {Real(socket)});
        Call("network_destroy", {Real(server)});
        FreeBuffer(first);
        FreeBuffer(second);
        // The next case counts events from zero; a leftover connect result would break its count
        // of one.
        events.clear();
    }
}

TEST_F(EarlySendTest, ARawClientDestroyedBeforeItsConnectResultStillDeliversItsSend)
{
    for (const int kind : {int(eSocketType_TCP), int(eSocketType_ws)}) {
        SCOPED_TRACE(kind == eSocketType_ws ? "a WebSocket client" : "a TCP client");
        port = srvtest::FreePort();
        server = Number(Call("network_create_server_raw", {Real(kind), Real(port), Real(8)}));
        ASSERT_GE(server, 0);
        socket = Number(Call("network_create_socket", {Real(kind)}));
        const std::string address = kind == eSocketType_ws ? "ws://127.0.0.1:" + std::to_string(port) + "/"
                                                           : std::string("127.0.0.1");
        ASSERT_EQ(Number(Call("network_connect_raw_async",
                              {Real(socket), Str(address.c_str()), Real(kind == eSocketType_ws ? 0 : port)})),
                  socket);
        const double buffer = PatternBuffer(3000, 4);
        EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(buffer), Real(3000)})), 3000);
        // Destroyed before any update has run, so the connect, any upgrade and the 3000 bytes must
        // all complete without a socket the script can name.
        Call("network_destroy", {Real(socket)});
        // The id is free at once: the server's client may take it.
        ASSERT_TRUE(PumpUntil([&] { return EventsOf(kNetworkEventData).size() == 1; })) << Log();
        // Events are taken unfiltered here: if the server's client got the freed id, DataOfClients
        // would take its data for the client socket's own and skip it.
        EXPECT_EQ(EventsOf(kNetworkEventData)[0].data, PatternText(3000, 4));
        EXPECT_TRUE(EventsOf(kNetworkEventConnectResult).empty()) << "nothing names the socket any more";
        Call("network_destroy", {Real(server)});
        FreeBuffer(buffer);
        events.clear();
    }
}

// A server that answers a framed client's connect with another greeting, or
// refuses a WebSocket client's upgrade, and then reads until the end.
class RefusingPeer {
public:
    explicit RefusingPeer(bool webSocket)
    {
        uint16_t bound = 0;
        const int listening = nettest::Listener(&bound, 4);
        port = bound;
        // The thread starts after port is set and serves a single connection, closing the listener
        // as soon as it has accepted.
        m_thread = std::thread([this, listening, webSocket] {
            m_fd = accept(listening, nullptr, nullptr);
            close(listening);
            if (webSocket) {
                // The request is read off first, so that m_after holds only what follows it.
                streampeer::ReadHead(m_fd);
                streampeer::SendText(m_fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            } else {
                // Copies exactly kHandshakeGreetingSize bytes, so the literal must not be shorter
                // than that, its terminating null included.
                streampeer::SendText(m_fd, std::string("LX:Another-Connect", kHandshakeGreetingSize));
            }
            // Reads byte by byte until an empty result marks the end of the stream, so the loop
            // lasts as long as the client keeps its connection open.
            for (std::string more = streampeer::ReadExactly(m_fd, 1); !more.empty();
                 more = streampeer::ReadExactly(m_fd, 1))
                m_after += more;
            m_done = true;
        });
    }
    // The join waits for the thread's read loop, so the client must have connected and then ended
    // its connection before the peer goes out of scope.
    ~RefusingPeer()
    {
        m_thread.join();
        close(m_fd);
    }
    // The thread holds a pointer to this object, so it must not be copied.
    RefusingPeer(const RefusingPeer&) = delete;
    RefusingPeer& operator=(const RefusingPeer&) = delete;

    // After may be called only once this is true: m_after is a plain string the thread appends to,
    // and the atomic flag set after the last append makes it visible to the test.
    bool Done() const { return m_done; }
    // What the client sent after its upgrade request, or at all on a framed connection.
    std::string After() const { return m_after; }

    int port = 0;

private:
    int m_fd = -1;
    std::string m_after;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

TEST_F(EarlySendTest, AFailedHandshakeDropsTheSendsWithItsResult)
{
    for (const bool webSocket : {false, true}) {
        SCOPED_TRACE(webSocket ? "a refused upgrade" : "a greeting of another protocol");
        RefusingPeer peer(webSocket);
        const int kind = webSocket ? eSocketType_ws : eSocketType_TCP;
        socket = Number(Call("network_create_socket", {Real(kind)}));
        const std::string address = webSocket ? "ws://127.0.0.1:" + std::to_string(peer.port) + "/" : "127.0.0.1";
        ASSERT_EQ(Number(Call("network_connect_async",
                              {Real(socket), Str(address.c_str()), Real(webSocket ? 0 : peer.port)})),
                  socket);
        const double buffer = PatternBuffer(100, 3);
        // The send is accepted because the handshake's outcome is not known yet.
        EXPECT_GT(Number(Call("network_send_packet", {Real(socket), Real(buffer), Real(100)})), 0);
        ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventConnectResult).empty(); })) << Log();
        EXPECT_EQ(EventsOf(kNetworkEventConnectResult)[0].Number("succeeded"), 0);
        // With the failed result the queued bytes are gone from the total, and a further send on
        // the same socket is refused with -1.
        EXPECT_EQ(Outgoing_Total(), 0);
        EXPECT_EQ(Number(Call("network_send_packet", {Real(socket), Real(buffer), Real(100)})), -1);
        // Destroying the socket makes sure the connection ends, which the peer's read loop needs
        // before Done can turn true.
        Call("network_destroy", {Real(socket)});
        ASSERT_TRUE(PumpUntil([&] { return peer.Done(); }));
        EXPECT_EQ(peer.After(), "") << "nothing of the script's bytes";
        FreeBuffer(buffer);
        events.clear();
    }
}

}  // namespace
}  // namespace outgoingtest
