// Shared fixture of the outgoing tests: sockets the game sends through,
// peers that read on threads of their own, and the bound and time-out of
// the outgoing queues put back after each test.
#pragma once

#include <memory>
#include <vector>

#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Socket/Outgoing.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/WebSocket/WebSocket_Frame.h"
#include "Files/Networking/WebSocket/WebSocket_Upgrade.h"
#include "tests/networking/NetworkTestSupport.h"
#include "tests/networking/ServerTestSupport.h"
#include "tests/networking/StreamPeerSupport.h"

namespace outgoingtest {

using dstest::Real;
using streampeer::Expected;
using streampeer::StreamReader;

constexpr int64_t kMegabyte = int64_t(1) << 20;
const std::string kUpgradeKey = "dGhlIHNhbXBsZSBub25jZQ==";

inline std::string FramedHeader(int64_t n)
{
    return srvtest::Words({kFramedMagic, kFramedHeaderSize, uint32_t(n)});
}

// The header of an unmasked binary frame of n payload bytes.
inline std::string FrameHeader(int64_t n)
{
    uint8_t header[kWebSocketHeaderCap];
    const uint32_t length = WebSocket_PutHeader(header, kWebSocketOpBinary, uint64_t(n), nullptr);
    return std::string(reinterpret_cast<const char*>(header), length);
}

// A peer's side of a framed server's handshake.
inline void AnswerGreeting(int fd)
{
    streampeer::ReadExactly(fd, kHandshakeGreetingSize);
    streampeer::SendText(fd, srvtest::Words({kHandshakeWordA, kHandshakeWordB, 16, 0}));
    streampeer::ReadExactly(fd, kHandshakeConfirmationSize);
}

// A peer's side of a WebSocket server's upgrade.
inline void RequestUpgrade(int fd)
{
    streampeer::SendText(fd,
                         "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " +
                             kUpgradeKey + "\r\n\r\n");
    streampeer::ReadExactly(fd, WebSocketUpgrade_Answer(kUpgradeKey).size());
}

// A server's side of the framed handshake, to a client socket.
inline void GreetClient(int fd)
{
    streampeer::SendText(fd, std::string(kHandshakeGreeting, kHandshakeGreetingSize));
    streampeer::ReadExactly(fd, kHandshakeAnswerSize);
    streampeer::SendText(fd, srvtest::Words({kHandshakeWordC, kHandshakeWordD, 12}));
}

// A server's side of the upgrade, to a WebSocket client socket.
inline void AnswerUpgrade(int fd)
{
    const std::string head = streampeer::ReadHead(fd);
    const size_t at = head.find("Sec-WebSocket-Key: ");
    if (at == std::string::npos)
        return;
    const size_t start = at + 19;
    streampeer::SendText(fd, WebSocketUpgrade_Answer(head.substr(start, head.find("\r\n", start) - start)));
}

// How one kind of connection carries a script's send of n bytes: what the
// builtin reports and what comes before the bytes on the wire.
struct Carriage {
    const char* rule;
    int kind;
    bool raw;
    const char* builtin;
    StreamReader::Greeting greet;
    std::string (*prefix)(int64_t n);
    int64_t (*reported)(int64_t n);
};

inline std::string Nothing(int64_t)
{
    return std::string();
}

inline int64_t Same(int64_t n)
{
    return n;
}

inline int64_t WithHeader(int64_t n)
{
    return n + int64_t(kFramedHeaderSize);
}

inline std::string FramedPrefix(int64_t n)
{
    return FramedHeader(n);
}

inline std::string FramePrefix(int64_t n)
{
    return FrameHeader(n + int64_t(kFramedHeaderSize)) + FramedHeader(n);
}

// A server's clients of the three kinds.
inline const Carriage kRawServer = {
    "a raw TCP server's raw bytes", eSocketType_TCP, true, "network_send_raw", nullptr, Nothing, Same};
inline const Carriage kFramedServer = {"a framed TCP server's packets",
                                       eSocketType_TCP,
                                       false,
                                       "network_send_packet",
                                       AnswerGreeting,
                                       FramedPrefix,
                                       WithHeader};
inline const Carriage kWebSocketServer = {
    "a WebSocket server's packets", eSocketType_ws, true, "network_send_packet", RequestUpgrade, FramePrefix, Same};

class OutgoingTest : public srvtest::NetworkTest {
protected:
    void TearDown() override
    {
        // Peers gone first: what still waits for them fails at once.
        readers.clear();
        srvtest::NetworkTest::TearDown();
        g_OutgoingBound = kOutgoingBound;
        g_OutgoingTimeOut = kOutgoingTimeOut;
    }

    // A buffer of n patterned bytes; its id.
    double PatternBuffer(int64_t n, uint8_t seed)
    {
        const double id = buffertest::NewBuffer(int(n), BUFFER_FIXED);
        streampeer::FillPattern(Buffer_Get(int32_t(id))->data, 0, size_t(n), seed);
        return id;
    }

    void FreeBuffer(double id) { Call("buffer_delete", {Real(id)}); }

    double Send(const Carriage& carriage, double socket, double buffer, int64_t n)
    {
        return Number(Call(carriage.builtin, {Real(socket), Real(buffer), Real(double(n))}));
    }

    double Serve(const Carriage& carriage)
    {
        port = srvtest::FreePort();
        server = Number(Call(carriage.raw ? "network_create_server_raw" : "network_create_server",
                             {Real(carriage.kind), Real(port), Real(8)}));
        return server;
    }

    // A peer of the server that will read what is expected; the client's id
    // once its connect event came, or -1.
    double Join(const Carriage& carriage, Expected expected)
    {
        const size_t before = EventsOf(kNetworkEventConnect).size();
        readers.push_back(std::make_unique<StreamReader>(nettest::ConnectTo(uint16_t(port)), std::move(expected), false,
                                                         carriage.greet));
        if (!PumpUntil([&] { return EventsOf(kNetworkEventConnect).size() > before && readers.back()->Greeted(); }))
            return -1;
        return EventsOf(kNetworkEventConnect)[before].Number("socket");
    }

    // Frames until the condition holds; false after the wait.
    template <typename Condition>
    bool PumpLong(Condition done)
    {
        return PumpUntil(done, std::chrono::milliseconds(60000));
    }

    bool InUse(double id) const { return g_SocketSlots[int32_t(id)].inUse; }

    // The lines of the log that hold the text.
    size_t LogCount(const std::string& text) const
    {
        const std::string log = Log();
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    int port = 0;
    double server = -1;
    std::vector<std::unique_ptr<StreamReader>> readers;
};

}  // namespace outgoingtest
