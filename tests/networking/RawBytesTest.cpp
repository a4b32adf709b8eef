// Raw servers and raw sockets hand the game bytes as they came, against
// plain peers on loopback: a byte that starts like a framed header is not
// held back waiting for more, and a WebSocket message is never joined to the
// next, even when it holds less than a header in it announces.
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "tests/networking/PlainPeerSupport.h"
#include "tests/networking/ServerTestSupport.h"

namespace rawbytestest {
namespace {

using dstest::Real;
using dstest::Str;

enum class Target { RawTcpServer, RawWebSocketServer, RawTcpClient, RawWebSocketClient };

struct RawCase {
    const char* name;
    Target target;
};

class RawBytesTest : public srvtest::NetworkTest {
protected:
    // The game's end of a raw connection to a plain peer: the peer's descriptor, or -1.
    int Open(Target target)
    {
        if (target == Target::RawTcpServer || target == Target::RawWebSocketServer) {
            const bool webSocket = target == Target::RawWebSocketServer;
            const int port = srvtest::FreePort();
            if (Number(Call("network_create_server_raw",
                            {Real(webSocket ? eSocketType_ws : eSocketType_TCP), Real(port), Real(4)})) < 0)
                return -1;
            const int fd = plainpeer::Connect(port);
            if (webSocket) {
                plainpeer::SendAll(fd, plainpeer::UpgradeRequest());
                plainpeer::ReadUntil(fd, "\r\n\r\n", [this] { Pump(); });
            }
            return PumpUntil([&] { return !EventsOf(kNetworkEventConnect).empty(); }) ? fd : -1;
        }
        const bool webSocket = target == Target::RawWebSocketClient;
        int port = 0;
        const plainpeer::Owned listening(plainpeer::Listen(&port));
        const double socket = Number(
            Call("network_create_socket", {Real(webSocket ? eSocketType_ws : eSocketType_TCP)}));
        const std::string address = webSocket ? "ws://127.0.0.1:" + std::to_string(port) + "/" : "127.0.0.1";
        if (Number(Call("network_connect_raw_async", {Real(socket), Str(address.c_str()), Real(port)})) != socket)
            return -1;
        const int fd = accept(listening.fd, nullptr, nullptr);
        if (webSocket)
            plainpeer::SendAll(fd, plainpeer::UpgradeAnswer(plainpeer::ReadUntil(fd, "\r\n\r\n", [this] { Pump(); })));
        return PumpUntil([&] { return !EventsOf(kNetworkEventConnectResult).empty(); }) ? fd : -1;
    }

    // The bytes as the peer sends them: one message each over a WebSocket, masked from a client.
    static std::string Carried(Target target, const std::string& bytes)
    {
        if (target == Target::RawWebSocketServer)
            return plainpeer::Frame(2, bytes, true);
        if (target == Target::RawWebSocketClient)
            return plainpeer::Frame(2, bytes, false);
        return bytes;
    }

    std::vector<std::string> Data() const
    {
        std::vector<std::string> data;
        for (const srvtest::NetEvent& event : EventsOf(kNetworkEventData))
            data.push_back(event.data);
        return data;
    }
};

const RawCase kTargets[] = {
    {"a raw TCP server", Target::RawTcpServer},
    {"a raw WebSocket server", Target::RawWebSocketServer},
    {"a raw TCP client socket", Target::RawTcpClient},
    {"a raw WebSocket client socket", Target::RawWebSocketClient},
};

TEST_F(RawBytesTest, AByteThatStartsLikeAHeaderArrivesAtOnce)
{
    for (const RawCase& test : kTargets) {
        SCOPED_TRACE(test.name);
        const plainpeer::Owned peer(Open(test.target));
        ASSERT_GE(peer.fd, 0) << Log();
        // The peer waits for an answer: nothing more comes until the game has the byte.
        plainpeer::SendAll(peer.fd, Carried(test.target, "\xde"));
        ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventData).empty(); }, std::chrono::milliseconds(1000)));
        EXPECT_EQ(Data(), std::vector<std::string>{"\xde"});
        Network_Shutdown();
        events.clear();
    }
}

TEST_F(RawBytesTest, AWebSocketMessageIsNeverJoinedToTheNext)
{
    // A header that announces ten bytes more than its message holds.
    const std::string shortPacket = srvtest::Words({kFramedMagic, kFramedHeaderSize, 14}) + "four";
    for (const RawCase& test : kTargets) {
        if (test.target != Target::RawWebSocketServer && test.target != Target::RawWebSocketClient)
            continue;
        SCOPED_TRACE(test.name);
        const plainpeer::Owned peer(Open(test.target));
        ASSERT_GE(peer.fd, 0) << Log();
        plainpeer::SendAll(peer.fd, Carried(test.target, "\xde"));
        PumpFor(std::chrono::milliseconds(20));
        plainpeer::SendAll(peer.fd,
                           Carried(test.target, "\x01\x02") + Carried(test.target, shortPacket) +
                               Carried(test.target, "next"));
        ASSERT_TRUE(
            PumpUntil([&] { return EventsOf(kNetworkEventData).size() >= 4; }, std::chrono::milliseconds(1000)));
        PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(Data(), (std::vector<std::string>{"\xde", "\x01\x02", shortPacket, "next"}));
        Network_Shutdown();
        events.clear();
    }
}

}  // namespace
}  // namespace rawbytestest
