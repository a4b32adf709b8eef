// A framed connect whose peer ends the connection before the handshake is
// done fails as soon as the end arrives, with the step's format-mismatch
// line, rather than at the handshake's time-out: a refusal of a full
// server, a peer that closes, a WebSocket server's Close.
#include "Files/Networking/Network_Config.h"
#include "tests/networking/OutgoingTestSupport.h"

namespace outgoingtest {
namespace {

using dstest::Str;

// A peer on a thread of its own: accepts one connection and plays its role.
class EndingPeer {
public:
    using Role = std::function<void(int fd)>;

    explicit EndingPeer(Role role)
    {
        listening = nettest::Listener(&port);
        thread = std::thread([this, role] {
            pollfd entry{listening, POLLIN, 0};
            if (poll(&entry, 1, 5000) != 1)
                return;
            connection = accept(listening, nullptr, nullptr);
            role(connection);
        });
    }
    ~EndingPeer()
    {
        thread.join();
        close(listening);
        if (connection >= 0)
            close(connection);
    }

    uint16_t port = 0;

private:
    int listening = -1;
    int connection = -1;
    std::thread thread;
};

// Waits until the other end ends its stream (at most five seconds).
void AwaitEnd(int fd)
{
    while (!streampeer::ReadExactly(fd, 1).empty()) {
    }
}

void GreetPartly(int fd)
{
    streampeer::SendText(fd, std::string(kHandshakeGreeting, 9));
    shutdown(fd, SHUT_WR);
    AwaitEnd(fd);
}

void GreetThenLeave(int fd)
{
    streampeer::SendText(fd, std::string(kHandshakeGreeting, kHandshakeGreetingSize));
    streampeer::ReadExactly(fd, kHandshakeAnswerSize);
    shutdown(fd, SHUT_WR);
    AwaitEnd(fd);
}

void UpgradeThenClose(int fd)
{
    streampeer::SendText(
        fd, UpgradeAnswerFor(streampeer::ReadHead(fd)) + ServerFrame(kWebSocketOpClose, std::string("\x03\xE8", 2)));
    AwaitEnd(fd);
}

void UpgradeThenLeave(int fd)
{
    streampeer::SendText(fd, UpgradeAnswerFor(streampeer::ReadHead(fd)));
    shutdown(fd, SHUT_WR);
    AwaitEnd(fd);
}

void UpgradeGreetThenClose(int fd)
{
    streampeer::SendText(fd,
                         UpgradeAnswerFor(streampeer::ReadHead(fd)) +
                             ServerFrame(kWebSocketOpBinary, std::string(kHandshakeGreeting, kHandshakeGreetingSize)));
    // The answer: one masked binary frame of 16 bytes.
    streampeer::ReadExactly(fd, 6 + kHandshakeAnswerSize);
    streampeer::SendText(fd, ServerFrame(kWebSocketOpClose, std::string()));
    AwaitEnd(fd);
}

class HandshakeEndTest : public OutgoingTest {
protected:
    void SetUp() override
    {
        OutgoingTest::SetUp();
        // Far beyond the waits of the test: a failure must not come from the time-out.
        g_network_connect_timeout = 20000;
    }
    void TearDown() override
    {
        g_network_connect_timeout = 50000;
        g_network_async_connect = false;
        OutgoingTest::TearDown();
    }

    // The connect's result: -1 or 0 when synchronous, the result event's
    // "succeeded" (or -2 when none came) when not.
    int ConnectFramed(int kind, const std::string& address, int toPort, bool async)
    {
        const double socket = Number(Call("network_create_socket", {Real(kind)}));
        if (!async)
            return int(Number(Call("network_connect", {Real(socket), Str(address.c_str()), Real(toPort)})));
        const size_t before = EventsOf(kNetworkEventConnectResult).size();
        Call("network_connect_async", {Real(socket), Str(address.c_str()), Real(toPort)});
        if (!PumpUntil([&] { return EventsOf(kNetworkEventConnectResult).size() > before; }))
            return -2;
        return EventsOf(kNetworkEventConnectResult).back().Number("succeeded") == 1 ? 0 : -1;
    }
};

TEST_F(HandshakeEndTest, APeerThatEndsTheConnectionFailsTheHandshakeAtOnce)
{
    struct Case {
        const char* rule;
        int kind;
        EndingPeer::Role role;
        const char* line;
    };
    const Case cases[] = {
        {"a TCP peer that ends within the greeting", eSocketType_TCP, GreetPartly, "Handshake step 1 failed"},
        {"a TCP peer that ends before the confirmation", eSocketType_TCP, GreetThenLeave, "Handshake step 2 failed"},
        {"a WebSocket server's Close after the upgrade", eSocketType_ws, UpgradeThenClose, "Handshake step 1 failed"},
        {"a WebSocket server that ends after the upgrade", eSocketType_ws, UpgradeThenLeave, "Handshake step 1 failed"},
        {"a WebSocket server's Close before the confirmation", eSocketType_ws, UpgradeGreetThenClose,
         "Handshake step 2 failed"},
    };
    for (const Case& test : cases) {
        for (const bool async : {false, true}) {
            SCOPED_TRACE(std::string(test.rule) + (async ? ", asynchronous" : ", synchronous"));
            g_network_async_connect = async;
            EndingPeer peer(test.role);
            const std::string address = test.kind == eSocketType_ws
                ? "ws://127.0.0.1:" + std::to_string(peer.port) + "/"
                : std::string("127.0.0.1");
            EXPECT_EQ(ConnectFramed(test.kind, address, test.kind == eSocketType_ws ? 0 : peer.port, async), -1);
            EXPECT_EQ(LogCount(test.line), 1u) << Log();
            EXPECT_EQ(LogCount("timed out"), 0u);
            Network_Shutdown();
            consoles.debug.Clear();
        }
    }
}

TEST_F(HandshakeEndTest, AClientRefusedByAFullServerFailsAtOnce)
{
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        g_network_async_connect = async;
        port = srvtest::FreePort();
        server = Number(Call("network_create_server", {Real(eSocketType_TCP), Real(port), Real(1)}));
        ASSERT_GE(server, 0);
        EXPECT_EQ(ConnectFramed(eSocketType_TCP, "127.0.0.1", port, async), 0);
        EXPECT_EQ(ConnectFramed(eSocketType_TCP, "127.0.0.1", port, async), -1);
        EXPECT_EQ(LogCount("Client Refused"), 1u);
        EXPECT_EQ(LogCount("Handshake step 1 failed (format mismatch)"), 1u) << Log();
        EXPECT_EQ(LogCount("timed out"), 0u);
        Network_Shutdown();
        consoles.debug.Clear();
    }
}

}  // namespace
}  // namespace outgoingtest
