// Shared fixture of the outgoing tests: sockets the game sends through,
// peers that read on threads of their own, and the bound and time-out of
// the outgoing queues put back after each test.
#pragma once

#include <cerrno>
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

// A masked frame as a client sends it.
inline std::string ClientFrame(uint8_t opcode, const std::string& payload)
{
    const uint8_t key[4] = {0x11, 0x22, 0x33, 0x44};
    uint8_t header[kWebSocketHeaderCap];
    const uint32_t length = WebSocket_PutHeader(header, opcode, payload.size(), key);
    std::string frame(reinterpret_cast<const char*>(header), length);
    for (size_t i = 0; i < payload.size(); ++i)
        frame.push_back(char(payload[i] ^ key[i & 3]));
    return frame;
}

// An unmasked frame as the server sends it.
inline std::string ServerFrame(uint8_t opcode, const std::string& payload)
{
    uint8_t header[kWebSocketHeaderCap];
    const uint32_t length = WebSocket_PutHeader(header, opcode, payload.size(), nullptr);
    return std::string(reinterpret_cast<const char*>(header), length) + payload;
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

// The 101 answer to the head of a client's upgrade request; empty without its key.
inline std::string UpgradeAnswerFor(const std::string& head)
{
    const size_t at = head.find("Sec-WebSocket-Key: ");
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + 19;
    return WebSocketUpgrade_Answer(head.substr(start, head.find("\r\n", start) - start));
}

// A server's side of the upgrade, to a WebSocket client socket.
inline void AnswerUpgrade(int fd)
{
    streampeer::SendText(fd, UpgradeAnswerFor(streampeer::ReadHead(fd)));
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
        g_OutgoingGrace = kOutgoingGrace;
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

    // A peer's reads and accepts made while the game runs, for peers that
    // talk to the game's own clients from the test's thread: each gives up
    // after five seconds.
    int PumpAccept(int listening)
    {
        pollfd entry{listening, POLLIN, 0};
        if (!PumpUntil([&] { return poll(&entry, 1, 0) == 1; }, std::chrono::milliseconds(5000)))
            return -1;
        return accept(listening, nullptr, nullptr);
    }
    // Up to count bytes, fewer when the stream ends or the wait runs out;
    // *ended says the stream ended, *broken that it ended with an error.
    std::string PumpRead(int fd, size_t count, bool* ended = nullptr, bool* broken = nullptr)
    {
        std::string got;
        bool end = false, error = false;
        PumpUntil(
            [&] {
                char chunk[65536];
                while (got.size() < count && !end) {
                    const ssize_t n = recv(fd, chunk, std::min(sizeof chunk, count - got.size()), MSG_DONTWAIT);
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                        return false;
                    end = n <= 0;
                    error = n < 0;
                    if (n > 0)
                        got.append(chunk, size_t(n));
                }
                return true;
            },
            std::chrono::milliseconds(5000));
        if (ended)
            *ended = end;
        if (broken)
            *broken = error;
        return got;
    }
    // What arrives up to and with the first empty line.
    std::string PumpReadHead(int fd)
    {
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            const std::string byte = PumpRead(fd, 1);
            if (byte.empty())
                return head;
            head += byte;
        }
        return head;
    }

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
