// What a server sends to a client that is slow to read: every packet
// arrives whole and in order, whatever the connection took at the time of
// the send.
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/WebSocket/WebSocket_Frame.h"
#include "Files/Networking/WebSocket/WebSocket_Upgrade.h"
#include "tests/networking/ServerTestSupport.h"

namespace serversendtest {

using buffertest::NewBuffer;
using dstest::Real;
using srvtest::Peer;

// The explicit size makes the string hold exactly that many bytes, so a zero byte inside would not
// cut it short.
const std::string kServerGreeting(kHandshakeGreeting, kHandshakeGreetingSize);
const std::string kUpgradeKey = "dGhlIHNhbXBsZSBub25jZQ==";

// Three header words go ahead of the payload: the magic, the header's size and the payload's
// length, so 100 bytes of payload put 100 in the third word.
std::string Framed(const std::string& payload)
{
    return srvtest::Words({kFramedMagic, kFramedHeaderSize, uint32_t(payload.size())}) + payload;
}

std::string WebSocketFrame(const std::string& payload)
{
    // Goes in as the room available and comes back as the frame's length, which the resize below
    // relies on. A WebSocket header takes at most 14 bytes, so 16 spare bytes are enough.
    int32_t capacity = int32_t(payload.size()) + 16;
    std::string frame(size_t(capacity), '\0');
    WebSocket_EncodeFrame(reinterpret_cast<uint8_t*>(frame.data()), &capacity,
                          reinterpret_cast<const uint8_t*>(payload.data()), int32_t(payload.size()), false, false);
    frame.resize(size_t(capacity));
    return frame;
}

// Bytes whose order shows: no two nearby positions hold the same pattern.
std::string Pattern(size_t size, uint8_t seed)
{
    // As 131 is odd, 256 positions in a row all get different bytes. The added i >> 16 tells 64
    // KiB blocks apart: with seed 1, position 0 holds 1 and position 65536 holds 2.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(uint8_t(i * 131 + (i >> 16) + seed));
    return bytes;
}

class ServerSendTest : public srvtest::NetworkTest {
protected:
    // A buffer holding the bytes; its id.
    double BufferOf(const std::string& bytes)
    {
        const double id = NewBuffer(int(bytes.size()), BUFFER_FIXED);
        std::memcpy(Buffer_Get(int32_t(id))->data, bytes.data(), bytes.size());
        return id;
    }

    std::string Receive(Peer& peer, size_t count, std::chrono::milliseconds wait = std::chrono::milliseconds(2000))
    {
        // Pumping while waiting lets the server go on sending what is still queued.
        return peer.Receive(
            count, [this] { Pump(); }, wait);
    }

    // A server of the kind on a free port and one client that went through
    // its greeting, handshake or upgrade; the client's id, or -1.
    double Connect(int kind, bool raw, std::unique_ptr<Peer>* peer)
    {
        port = srvtest::FreePort();
        server = Number(
            Call(raw ? "network_create_server_raw" : "network_create_server", {Real(kind), Real(port), Real(4)}));
        if (server < 0)
            return -1;
        *peer = std::make_unique<Peer>(port);
        // Tested before raw, because the WebSocket case is also a raw server and must still
        // upgrade.
        if (kind == eSocketType_ws) {
            (*peer)->Send("GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " +
                          kUpgradeKey + "\r\n\r\n");
            // The greeting or upgrade answer has to be read off in full here, or its bytes would
            // lead the stream the test compares.
            const std::string upgrade = WebSocketUpgrade_Answer(kUpgradeKey);
            EXPECT_EQ(Receive(**peer, upgrade.size()), upgrade);
        } else if (!raw) {
            EXPECT_EQ(Receive(**peer, kServerGreeting.size()), kServerGreeting);
            (*peer)->Send(srvtest::Words({kHandshakeWordA, kHandshakeWordB, 16, 0}));
            // Three words of four bytes each make the 12 bytes awaited.
            EXPECT_EQ(Receive(**peer, 12), srvtest::Words({kHandshakeWordC, kHandshakeWordD, 12}));
        }
        if (!PumpUntil([&] { return !EventsOf(kNetworkEventConnect).empty(); }))
            return -1;
        // Takes the first connect event, so events of an earlier connection must be cleared before
        // this is called.
        return EventsOf(kNetworkEventConnect)[0].Number("socket");
    }

    int port = 0;
    double server = -1;
};

// Both sends are made before the peer reads any of the payload, so the small packet has to queue
// behind whatever is left of the big one.
TEST_F(ServerSendTest, ASlowClientReceivesEveryPacketWholeAndInOrder)
{
    struct SendCase {
        const char* rule;
        int kind;
        bool raw;
        const char* builtin;
        // The bytes on the wire for a payload, and what the send reports.
        std::function<std::string(const std::string&)> wire;
        // Differs by kind: the framed TCP server counts its header in the result, while the
        // WebSocket server reports the payload alone, though it sends both a frame header and a
        // packet header.
        std::function<double(size_t)> reported;
    };
    const std::vector<SendCase> cases = {
        {"a raw TCP server's raw bytes", eSocketType_TCP, true, "network_send_raw",
         [](const std::string& payload) { return payload; }, [](size_t n) { return double(n); }},
        {"a framed TCP server's packets", eSocketType_TCP, false, "network_send_packet", Framed,
         [](size_t n) { return double(n + kFramedHeaderSize); }},
        {"a WebSocket server's packets", eSocketType_ws, true, "network_send_packet",
         [](const std::string& payload) { return WebSocketFrame(Framed(payload)); },
         [](size_t n) { return double(n); }},
    };
    // 10 MiB is far more than a socket normally takes at once. The different seeds keep the small
    // packet from looking like the start of the big one.
    const std::string big = Pattern(10 << 20, 1);
    const std::string small = Pattern(100, 7);
    const double bigBuffer = BufferOf(big);
    const double smallBuffer = BufferOf(small);
    for (const SendCase& test : cases) {
        SCOPED_TRACE(test.rule);
        std::unique_ptr<Peer> peer;
        const double client = Connect(test.kind, test.raw, &peer);
        ASSERT_GE(client, 0);
        // The full size is expected at once, even though the peer has not read yet.
        EXPECT_EQ(Number(Call(test.builtin, {Real(client), Real(bigBuffer), Real(double(big.size()))})),
                  test.reported(big.size()));
        EXPECT_EQ(Number(Call(test.builtin, {Real(client), Real(smallBuffer), Real(double(small.size()))})),
                  test.reported(small.size()));
        const std::string expected = test.wire(big) + test.wire(small);
        const std::string got = Receive(*peer, expected.size(), std::chrono::milliseconds(20000));
        ASSERT_EQ(got.size(), expected.size());
        // Compared as a bool so that a failure does not print megabytes of bytes.
        EXPECT_TRUE(got == expected) << "the stream differs";
        EXPECT_FALSE(peer->closed);
        Number(Call("network_destroy", {Real(server)}));
        // Without this the next case would pick up this client's id from the old connect event.
        events.clear();
    }
}

}  // namespace serversendtest
