// Our WebSocket client against our own WebSocket server in the same process
// (a synchronous connect polls the servers while it waits), and against the
// TLS test server for wss.
#include <filesystem>
#include <fstream>

#include "Files/Networking/WebSocket/WebSocket_Upgrade.h"
#include "host/net/Http.h"
#include "tests/networking/ServerTestSupport.h"
#include "tests/support/net/LoopbackServer.h"

namespace {

using dstest::Real;
using dstest::Str;

class WebSocketClientTest : public srvtest::NetworkTest {
protected:
    // A WebSocket server, and a ws socket connected to it with the handshake.
    void Connect()
    {
        port = srvtest::FreePort();
        server = Number(Call("network_create_server", {Real(6), Real(port), Real(8)}));
        ASSERT_GE(server, 0);
        socket = Number(Call("network_create_socket", {Real(6)}));
        const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/game";
        ASSERT_EQ(Number(Call("network_connect", {Real(socket), Str(url.c_str()), Real(0)})), 0) << Log();
        ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventConnect).empty(); }));
        client = EventsOf(kNetworkEventConnect)[0].Number("socket");
    }

    double Bytes(const std::string& bytes)
    {
        const double buffer = buffertest::NewBuffer(int(bytes.size()), BUFFER_FIXED);
        memcpy(Buffer_Get(int32_t(buffer))->data, bytes.data(), bytes.size());
        return buffer;
    }

    // The data events of a socket id.
    std::vector<srvtest::NetEvent> DataOf(double id) const
    {
        std::vector<srvtest::NetEvent> found;
        for (const srvtest::NetEvent& event : EventsOf(kNetworkEventData)) {
            if (event.Number("id") == int(id))
                found.push_back(event);
        }
        return found;
    }

    int port = 0;
    double server = -1, socket = -1, client = -1;
};

TEST_F(WebSocketClientTest, TheFramedHandshakeRunsOverTheWebSocket)
{
    Connect();
    EXPECT_NE(Log().find("WebSocket handshake completed, switching to WS protocol."), std::string::npos);
    EXPECT_NE(Log().find("WebSocket connection established"), std::string::npos);
    EXPECT_EQ(EventsOf(kNetworkEventConnect)[0].Number("id"), int(server));
}

TEST_F(WebSocketClientTest, ALongMessageArrivesOnceWholeBothWays)
{
    Connect();
    std::string big(10000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    EXPECT_EQ(Number(Call("network_send_packet", {Real(socket), Real(Bytes(big)), Real(10000)})), 10000);
    EXPECT_EQ(Number(Call("network_send_packet", {Real(client), Real(Bytes(big)), Real(10000)})), 10000);
    ASSERT_TRUE(PumpUntil([&] { return DataOf(client).size() == 1 && DataOf(socket).size() == 1; }));
    PumpFor(std::chrono::milliseconds(20));
    ASSERT_EQ(DataOf(client).size(), 1u);
    EXPECT_EQ(DataOf(client)[0].data, big);
    EXPECT_EQ(DataOf(client)[0].Number("message_type"), 1);
    ASSERT_EQ(DataOf(socket).size(), 1u);
    EXPECT_EQ(DataOf(socket)[0].data, big);
}

TEST_F(WebSocketClientTest, QueuedSendsKeepTheirType)
{
    Connect();
    EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(Bytes("text")), Real(4), Real(2)})), 4);
    EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(Bytes("bin")), Real(3), Real(1)})), 3);
    EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(Bytes("both")), Real(4), Real(3)})), 4);
    EXPECT_NE(errors.Last().find("Invalid combined use of network_send_binary and network_send_text"),
              std::string::npos);
    ASSERT_TRUE(PumpUntil([&] { return DataOf(client).size() == 3; }));
    EXPECT_EQ(DataOf(client)[0].data, "text");
    EXPECT_EQ(DataOf(client)[0].Number("message_type"), 2);
    EXPECT_EQ(DataOf(client)[1].data, "bin");
    EXPECT_EQ(DataOf(client)[1].Number("message_type"), 1);
    EXPECT_EQ(DataOf(client)[2].Number("message_type"), 2) << "both flags send text";
}

TEST_F(WebSocketClientTest, ASendAfterTheServerClosedFails)
{
    Connect();
    Number(Call("network_destroy", {Real(server)}));
    ASSERT_TRUE(PumpUntil([&] { return Log().find("Lost connection to 127.0.0.1") != std::string::npos; })) << Log();
    EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(Bytes("late")), Real(4)})), -1);
    EXPECT_NE(Log().find("Attempted to send packet on closed WebSocket\n"), std::string::npos);
}

TEST_F(WebSocketClientTest, AnUnparsableUrlFailsTheConnect)
{
    socket = Number(Call("network_create_socket", {Real(6)}));
    EXPECT_EQ(Number(Call("network_connect_raw", {Real(socket), Str("http://127.0.0.1/"), Real(0)})), -1);
    EXPECT_NE(Log().find("Unable to parse WebSocket URL 'http://127.0.0.1/'"), std::string::npos) << Log();
}

// A wss server that answers the upgrade and sends one text message.
void AnswerAndGreet(const nettest::RequestSeen& request, nettest::Reply& reply)
{
    reply.Send(WebSocketUpgrade_Answer(request.Header("Sec-WebSocket-Key")) + std::string("\x81\x05hello", 7));
    while (!reply.Stopping())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class SecureWebSocketTest : public WebSocketClientTest {
protected:
    void Trust(const nettest::TlsIdentity& identity)
    {
        caFile = root / "ca.pem";
        std::ofstream(caFile) << identity.caPem;
        host::HttpSetTrustedCaFile(caFile.string());
    }
    void TearDown() override
    {
        host::HttpSetTrustedCaFile("");
        WebSocketClientTest::TearDown();
    }
    std::filesystem::path caFile;
};

TEST_F(SecureWebSocketTest, WssVerifiesTheServerAndReceives)
{
    const nettest::TlsIdentity trusted = nettest::MakeTlsIdentity("Trusted Test CA");
    Trust(trusted);
    nettest::LoopbackServer tls(AnswerAndGreet, &trusted);
    socket = Number(Call("network_create_socket", {Real(7)}));
    const std::string url = "wss://localhost:" + std::to_string(tls.Port()) + "/secure";
    ASSERT_EQ(Number(Call("network_connect_raw", {Real(socket), Str(url.c_str()), Real(0)})), 0) << Log();
    ASSERT_TRUE(PumpUntil([&] { return DataOf(socket).size() == 1; }));
    EXPECT_EQ(DataOf(socket)[0].data, "hello");
    EXPECT_EQ(DataOf(socket)[0].Number("message_type"), 2);
    ASSERT_EQ(tls.Requests().size(), 1u);
    EXPECT_EQ(tls.Requests()[0].target, "/secure");
    EXPECT_EQ(tls.Requests()[0].Header("User-Agent"), "Lumbrix");
}

TEST_F(SecureWebSocketTest, AnUntrustedCertificateIsRefused)
{
    Trust(nettest::MakeTlsIdentity("Trusted Test CA"));
    const nettest::TlsIdentity stranger = nettest::MakeTlsIdentity("Unknown Test CA");
    nettest::LoopbackServer tls(AnswerAndGreet, &stranger);
    socket = Number(Call("network_create_socket", {Real(7)}));
    const std::string url = "wss://localhost:" + std::to_string(tls.Port()) + "/";
    EXPECT_EQ(Number(Call("network_connect_raw", {Real(socket), Str(url.c_str()), Real(0)})), -1);
    EXPECT_NE(Log().find("WebSocket connection failed"), std::string::npos) << Log();
    EXPECT_TRUE(tls.Requests().empty());
}

}  // namespace
