// Connecting, binding and resolving through the socket layer.
#include "Files/Networking/Winsock/Winsock.h"
#include "tests/networking/NetworkTestSupport.h"

namespace {

using namespace nettest;

// Adds two helpers to the networking fixture: one yields a port whose connects are refused, the
// other drives an asynchronous connect to its result. That result reaches the `events` list only
// while network updates and event handling run, so a test that starts such a connect has to pump
// frames.
class ConnectTest : public NetworkTest {
protected:
    // A port on loopback that nothing listens on.
    uint16_t ClosedPort()
    {
        uint16_t port = 0;
        // Binding makes the system pick a free port and closing frees it again, so the number
        // should be used right after this returns.
        close(BoundSocket(SOCK_STREAM, &port));
        return port;
    }

    // Runs frames until an event arrives; false after five seconds.
    bool FrameUntilEvent()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The list is checked before the first frame: an event left from an earlier step ends the
        // wait at once, without running an update.
        while (events.empty() && std::chrono::steady_clock::now() < deadline) {
            Network_Update();
            RunEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !events.empty();
    }
};

TEST_F(ConnectTest, ClosedPortFailsAndLeavesNoHandle)
{
    vxSocket* socket = NewSocket(eSocketType_TCP);
    EXPECT_EQ(socket->Connect("127.0.0.1", ClosedPort(), false), -1);
    EXPECT_TRUE(log.Has("Socket error connecting\n")) << log.Text();
    // A failed connect must also give up its handle, not just return -1.
    EXPECT_EQ(socket->handle, host::kInvalidSocket);
}

TEST_F(ConnectTest, RawConnectToLocalhostReachesTheListener)
{
    uint16_t port = 0;
    const int listening = Track(Listener(&port));
    vxSocket* socket = NewSocket(eSocketType_TCP);
    ASSERT_EQ(socket->Connect("localhost", port, false), 0);
    EXPECT_STREQ(socket->ip, "127.0.0.1");
    // The blocking accept returns promptly because the connect above has already succeeded, which
    // leaves the connection queued on the listener.
    const int accepted = Track(accept(listening, nullptr, nullptr));
    ASSERT_GE(accepted, 0);
    const Bytes payload = BytesOf("over the wire");
    // The return value counts the 12 bytes of framing too: 13 bytes of text give 25, and the wait
    // below needs all 25 because TCP may deliver them in pieces.
    EXPECT_EQ(socket->WritePacket(payload.data(), int32_t(payload.size())), int32_t(payload.size() + 12));
    ASSERT_TRUE(WaitForBytes(accepted, int(payload.size() + 12)));
    EXPECT_EQ(ReceiveSome(accepted, 100), Framed("over the wire"));
}

TEST_F(ConnectTest, OnlyLowerCaseLocalhostSkipsTheResolver)
{
    // 77 is a marker: it survives the lower-case lookup, which leaves the error untouched, while
    // the upper-case one goes through the resolver and resets it to 0.
    g_WinsockLastError = 77;
    host::SocketAddressV4* address = Winsock_Resolve("localhost");
    ASSERT_NE(address, nullptr);
    // The caller owns what both resolve functions return and frees it through the memory manager.
    MemoryManager_Free(address);
    EXPECT_EQ(g_WinsockLastError, 77);
    char* text = Winsock_ResolveToText("LOCALHOST");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "127.0.0.1");
    EXPECT_EQ(g_WinsockLastError, 0);
    MemoryManager_Free(text);
    char* dotted = Winsock_ResolveToText("10.1.2.3");
    EXPECT_STREQ(dotted, "10.1.2.3");
    MemoryManager_Free(dotted);
}

TEST_F(ConnectTest, RebindInTimeWaitRetriesWithReuse)
{
    // The earlier owner of the port allowed reuse, as the system asks of both owners.
    uint16_t port = 0;
    const int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still 0, so the system chooses one and getsockname reads it back.
    bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    listen(listening, 1);
    const int client = ConnectTo(port);
    const int accepted = accept(listening, nullptr, nullptr);
    // The side that closes first keeps the port in TIME_WAIT.
    close(accepted);
    close(listening);
    close(client);
    vxSocket* socket = NewSocket(eSocketType_TCP);
    socket->Open();
    // The result 0 alone would not show the retry. The first two messages prove that the plain
    // bind failed and was tried again, and the absence of the third that the second try worked.
    EXPECT_EQ(socket->Bind(host::SocketBindAddress(port)), 0);
    EXPECT_TRUE(log.Has("): Can't bind port\n")) << log.Text();
    EXPECT_TRUE(log.Has("Setting SO_REUSEADDR and retrying..."));
    EXPECT_FALSE(log.Has("even with SO_REUSEADDR"));
}

TEST_F(ConnectTest, AsynchronousConnectPostsItsResult)
{
    uint16_t port = 0;
    // Nobody accepts here: the system completes the handshake for a listening socket by itself,
    // which is enough for the connect to succeed.
    Track(Listener(&port));
    int32_t id = -1;
    vxSocket* socket = NewSocket(eSocketType_TCP, &id);
    g_network_async_connect = true;
    // In asynchronous mode 0 means only that the attempt has started; `connecting` stays true
    // until an update settles it.
    ASSERT_EQ(socket->Connect("127.0.0.1", port, false), 0);
    EXPECT_TRUE(socket->connecting);
    ASSERT_TRUE(FrameUntilEvent());
    const TextMap expected = {
        {"type", "4"},       {"socket", std::to_string(id)}, {"id", std::to_string(id)}, {"succeeded", "1"},
        {"ip", "127.0.0.1"}, {"port", std::to_string(port)}};
    EXPECT_EQ(events[0], expected);
    EXPECT_FALSE(socket->connecting);
}

TEST_F(ConnectTest, AsynchronousConnectThatNeverCompletesFailsAfterTheTimeout)
{
    // A listener whose queue is full drops further connection requests unanswered.
    uint16_t port = 0;
    Track(Listener(&port, 0));
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, so that a filler whose request goes unanswered does not hold up the test;
        // the results of these connects are ignored on purpose.
        const int filler = Track(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // Short enough for the failure event to come well within the five seconds that FrameUntilEvent
    // waits.
    g_network_connect_timeout = 100;
    g_network_async_connect = true;
    // Declared after the loop because this name hides the system's socket() function, which the
    // fillers call.
    vxSocket* socket = NewSocket(eSocketType_TCP);
    ASSERT_EQ(socket->Connect("127.0.0.1", port, false), 0);
    ASSERT_TRUE(FrameUntilEvent());
    EXPECT_EQ(events[0].at("succeeded"), "0");
    EXPECT_TRUE(log.Has("Socket(0): Socket connection timed out")) << log.Text();
    EXPECT_EQ(socket->handle, host::kInvalidSocket);
}

TEST_F(ConnectTest, BroadcastOpensItsSocketOnceAndReachesALoopbackListener)
{
    uint16_t port = 0;
    const int listening = Track(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    vxSocket* socket = NewSocket(eSocketType_UDP);
    const Bytes message = BytesOf("anyone?");
    EXPECT_EQ(socket->SendBroadcast(port, message.data(), int32_t(message.size())), 0);
    const host::SocketHandle opened = socket->broadcastHandle;
    EXPECT_NE(opened, host::kInvalidSocket);
    EXPECT_EQ(socket->SendBroadcast(port, message.data(), int32_t(message.size())), 0);
    // The second send must go out through the handle the first one opened, not a new one.
    EXPECT_EQ(socket->broadcastHandle, opened);
    EXPECT_EQ(ReceiveSome(listening, 64), message);
}

TEST_F(ConnectTest, SendToAHostThatDoesNotResolveIsASendError)
{
    vxSocket* socket = NewSocket(eSocketType_UDP);
    socket->Open();
    const Bytes message = BytesOf("x");
    // A send error is -2, distinct from the -1 of a failed connect, and the plain and packet forms
    // must agree on it.
    EXPECT_EQ(socket->SendTo("", 9, message.data(), 1), -2);
    EXPECT_EQ(socket->SendToPacket("", 9, message.data(), 1, true), -2);
}

}  // namespace
