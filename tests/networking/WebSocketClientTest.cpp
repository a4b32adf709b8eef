// Our WebSocket client against our own WebSocket server in the same process
// (a synchronous connect polls the servers while it waits), against the TLS
// test server for wss, against hostile servers on threads, and over a
// scripted stream where only exact control of the bytes shows a behaviour.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "Files/Networking/WebSocket/WebSocketClient_Stream.h"
#include "Files/Networking/WebSocket/WebSocket_Frame.h"
#include "Files/Networking/WebSocket/WebSocket_Upgrade.h"
#include "host/net/Http.h"
#include "tests/networking/NetworkTestSupport.h"
#include "tests/networking/ServerTestSupport.h"
#include "tests/support/net/LoopbackServer.h"

namespace {

using dstest::Real;
using dstest::Str;

// The common base of the fixtures below: the hostile, scripted and secure ones all derive from it.
// The helpers look at events already recorded, so a test pumps until they show what it waits for.
class WebSocketClientTest : public srvtest::NetworkTest {
protected:
    // A WebSocket server, and a ws socket connected to it with the handshake.
    void Connect()
    {
        // The server has to exist before the connect is called, since that call returns with the
        // handshake already decided. The tests here use type 6 with ws URLs and type 7 with wss
        // ones.
        port = srvtest::FreePort();
        server = Number(Call("network_create_server", {Real(6), Real(port), Real(8)}));
        ASSERT_GE(server, 0);
        socket = Number(Call("network_create_socket", {Real(6)}));
        const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/game";
        ASSERT_EQ(Number(Call("network_connect", {Real(socket), Str(url.c_str()), Real(0)})), 0) << Log();
        // The connect event is the server's view: its "id" is the server and its "socket" is the
        // id of the server's end of this connection. Sending on that id goes towards the client
        // under test.
        ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventConnect).empty(); }));
        client = EventsOf(kNetworkEventConnect)[0].Number("socket");
    }

    double Bytes(const std::string& bytes)
    {
        // The buffer is made exactly as large as the string, so the copy fits and payloads with
        // zero bytes arrive unshortened. Every call makes a new buffer.
        const double buffer = buffertest::NewBuffer(int(bytes.size()), BUFFER_FIXED);
        memcpy(Buffer_Get(int32_t(buffer))->data, bytes.data(), bytes.size());
        return buffer;
    }

    // The data events of a socket id.
    std::vector<srvtest::NetEvent> DataOf(double id) const
    {
        // The result covers the whole test so far in order of arrival, not just the last pump.
        // Tests therefore compare sizes before and after a pump to see what that pump added.
        std::vector<srvtest::NetEvent> found;
        for (const srvtest::NetEvent& event : EventsOf(kNetworkEventData)) {
            if (event.Number("id") == int(id))
                found.push_back(event);
        }
        return found;
    }

    // Both socket ids belong to the same connection: socket is the end that connected, client is
    // the server's end. They stay -1 until a test or helper fills them.
    int port = 0;
    double server = -1, socket = -1, client = -1;
};

TEST_F(WebSocketClientTest, TheFramedHandshakeRunsOverTheWebSocket)
{
    // Connect goes through network_connect and not network_connect_raw, so it succeeds only if the
    // library's own handshake also passes as WebSocket messages after the upgrade. The two log
    // lines mark those two stages.
    Connect();
    EXPECT_NE(Log().find("WebSocket handshake completed, switching to WS protocol."), std::string::npos);
    EXPECT_NE(Log().find("WebSocket connection established"), std::string::npos);
    EXPECT_EQ(EventsOf(kNetworkEventConnect)[0].Number("id"), int(server));
}

TEST_F(WebSocketClientTest, ALongMessageArrivesOnceWholeBothWays)
{
    Connect();
    // Since 7 is odd, char(i * 7) takes all 256 byte values before it repeats. A piece that is
    // lost, doubled or moved by less than a period therefore shows in the comparison, and 10000
    // bytes is well past the 125 that fit the short length form.
    std::string big(10000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    EXPECT_EQ(Number(Call("network_send_packet", {Real(socket), Real(Bytes(big)), Real(10000)})), 10000);
    EXPECT_EQ(Number(Call("network_send_packet", {Real(client), Real(Bytes(big)), Real(10000)})), 10000);
    ASSERT_TRUE(PumpUntil([&] { return DataOf(client).size() == 1 && DataOf(socket).size() == 1; }));
    // The wait above ends as soon as each side has one event. Pumping on gives a wrongly repeated
    // delivery time to show up before the sizes are checked again.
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
    // The last argument is the message type: 2 is text, 1 is binary. The three sends run without a
    // pump between them, so each message has to keep its own type and its place in the order.
    EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(Bytes("text")), Real(4), Real(2)})), 4);
    EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(Bytes("bin")), Real(3), Real(1)})), 3);
    // Type 3 sets both flags. The call reports an error but still sends and returns the 4 bytes,
    // so the server's end must see a third message.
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
    // The client learns of the close only by pumping. Without this wait the send could still be
    // accepted by a connection that looks open, and the -1 below would depend on timing.
    ASSERT_TRUE(PumpUntil([&] { return Log().find("Lost connection to 127.0.0.1") != std::string::npos; })) << Log();
    EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(Bytes("late")), Real(4)})), -1);
    EXPECT_NE(Log().find("Attempted to send packet on closed WebSocket\n"), std::string::npos);
}

TEST_F(WebSocketClientTest, AnUnparsableUrlFailsTheConnect)
{
    // No server is started: the URL is refused for its http scheme, and the log line tells this
    // failure apart from a refused connection, which would return -1 as well.
    socket = Number(Call("network_create_socket", {Real(6)}));
    EXPECT_EQ(Number(Call("network_connect_raw", {Real(socket), Str("http://127.0.0.1/"), Real(0)})), -1);
    EXPECT_NE(Log().find("Unable to parse WebSocket URL 'http://127.0.0.1/'"), std::string::npos) << Log();
}

// A WebSocket server on a thread of its own that answers the upgrade and
// then runs its part on the plain socket; it gives up when told to stop.
class HostileServer {
public:
    using Part = std::function<void(int fd, const std::atomic<bool>& stop)>;

    // The listener exists and port is set before the thread starts, so a test can connect as soon
    // as the constructor returns, even if the thread has not reached accept yet.
    explicit HostileServer(Part part)
    {
        uint16_t chosen = 0;
        m_listener = nettest::Listener(&chosen, 1);
        port = chosen;
        m_thread = std::thread([this, part] {
            // The descriptor is published in m_client straight away, because the destructor needs
            // it to wake this thread out of a blocking call on the connection.
            const int fd = accept(m_listener, nullptr, nullptr);
            m_client = fd;
            std::string request;
            char chunk[1024];
            // The request may come in several pieces, and the blank line that ends it may be split
            // between two of them. Searching everything gathered so far finds it in either case.
            while (request.find("\r\n\r\n") == std::string::npos && !m_stop) {
                const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
                if (got <= 0)
                    break;
                request.append(chunk, size_t(got));
            }
            std::string key;
            // The answer depends on the key in the client's request, so it cannot be a fixed text.
            // Check picks the key out and Answer turns it into the response.
            WebSocketUpgrade_Check(request.data(), request.size(), &key);
            nettest::SendAll(fd, nettest::BytesOf(WebSocketUpgrade_Answer(key)));
            part(fd, m_stop);
            close(fd);
        });
    }
    ~HostileServer()
    {
        // Set before the shutdowns, so that a thread woken by them finds the flag true and leaves
        // its loop instead of going back to wait.
        m_stop = true;
        // Wakes a thread blocked in accept or in a send the client no longer reads.
        shutdown(m_listener, SHUT_RDWR);
        if (m_client >= 0)
            shutdown(m_client, SHUT_RDWR);
        // The listener is closed after the join because the thread may still be using it in
        // accept. Closing it earlier would free its number for reuse under the thread.
        m_thread.join();
        close(m_listener);
    }

    int port = 0;

private:
    int m_listener = -1;
    // Written by the server thread and read by the destructor on the test's thread, hence atomic.
    // While it is -1 there is no connection to shut down.
    std::atomic<int> m_client{-1};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// An unmasked server frame with FIN set, of at most 65535 payload bytes.
nettest::Bytes UnmaskedServerFrame(uint8_t opcode, const nettest::Bytes& payload)
{
    nettest::Bytes frame = {uint8_t(0x80 | opcode), uint8_t(payload.size())};
    // Past 125 bytes the second byte becomes 126 and the length follows in two bytes, high byte
    // first. A payload of 1000 bytes gives 126, 0x03, 0xE8, and so a frame of 1004 bytes.
    if (payload.size() > 125)
        frame = {uint8_t(0x80 | opcode), 126, uint8_t(payload.size() >> 8), uint8_t(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

class HostileWebSocketTest : public WebSocketClientTest {
protected:
    // Uses the raw connect, because a HostileServer answers just the HTTP upgrade and would leave
    // the library's own handshake without a reply.
    void ConnectTo(const HostileServer& hostile)
    {
        socket = Number(Call("network_create_socket", {Real(6)}));
        const std::string url = "ws://127.0.0.1:" + std::to_string(hostile.port) + "/";
        ASSERT_EQ(Number(Call("network_connect_raw", {Real(socket), Str(url.c_str()), Real(0)})), 0) << Log();
    }
};

TEST_F(HostileWebSocketTest, AServerThatNeverStopsSendingIsReadAMegabyteAFrame)
{
    // One burst is 64 frames of 1004 bytes, 64256 bytes in all, built once so that the loop spends
    // its time sending. The ten second limit ends the loop even if the test stalls.
    HostileServer hostile([](int fd, const std::atomic<bool>& stop) {
        nettest::Bytes burst;
        for (int i = 0; i < 64; ++i) {
            const nettest::Bytes frame = UnmaskedServerFrame(2, nettest::Bytes(1000, uint8_t(i)));
            burst.insert(burst.end(), frame.begin(), frame.end());
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stop && std::chrono::steady_clock::now() < until)
            nettest::SendAll(fd, burst);
    });
    ConnectTo(hostile);
    // Nothing is pumped during the sleep, so the data piles up in the connection's buffers and the
    // single pump that follows has plenty to read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Pump();
    const size_t firstFrame = DataOf(socket).size();
    // The lower bound shows that one pump takes many messages. The upper bound works out as
    // (1048576 + 32768) / 1004 = 1077, plus one for a frame that was partly read before: 1078
    // messages at most.
    EXPECT_GT(firstFrame, 100u);
    // A megabyte, and what the upgrade's answer brought with it.
    EXPECT_LE(firstFrame, ((1u << 20) + 2 * 16384) / 1004 + 1);
    Pump();
    EXPECT_GT(DataOf(socket).size(), firstFrame) << "the rest comes in later frames";
}

// The two ends of a scripted stream, kept by the test: what the server
// sends, what it has taken, and how it reads and writes.
struct ScriptedWire {
    // Bytes that were read stay here and readAt moves past them, so a test can append more at any
    // time. readAt must not exceed the size, because Read subtracts the two as unsigned numbers.
    nettest::Bytes incoming;
    size_t readAt = 0;
    nettest::Bytes written;
    // The bytes the server takes before it stops reading.
    size_t room = SIZE_MAX;
    // The most bytes one read hands out.
    size_t chunk = SIZE_MAX;
    // The writes that took bytes.
    int writes = 0;
};

// A stream that is open at once and plays its wire: a server that stops
// reading, without the kernel's timing of a full loopback connection.
class ScriptedStream final : public host::ClientStream {
public:
    explicit ScriptedStream(ScriptedWire* wire) : m_wire(wire) { }
    // Being open from the first call lets PollConnectState go straight to the upgrade, with no
    // connecting phase to script.
    host::StreamState Advance(std::string*) override { return host::StreamState::Open; }
    void Abort() override { }
    int Read(void* bytes, size_t size) override
    {
        // A drained wire gives 0, which stands for nothing to read yet and not for the end of the
        // connection: tests empty the wire and then go on using the client.
        const size_t count = std::min({size, m_wire->chunk, m_wire->incoming.size() - m_wire->readAt});
        if (count == 0)
            return 0;
        memcpy(bytes, m_wire->incoming.data() + m_wire->readAt, count);
        m_wire->readAt += count;
        return int(count);
    }
    int Write(const void* bytes, size_t size) override
    {
        // Taking less than offered is how a full connection looks to the client, which must keep
        // the rest. As count is at most room, the subtraction below cannot wrap, and a write with
        // no room left takes nothing and is not counted.
        const size_t count = std::min(size, m_wire->room);
        const uint8_t* start = static_cast<const uint8_t*>(bytes);
        m_wire->written.insert(m_wire->written.end(), start, start + count);
        m_wire->room -= count;
        m_wire->writes += count > 0 ? 1 : 0;
        return int(count);
    }
    void Wait(int, bool) override { }
    bool ShutdownSend() override { return true; }
    int64_t Unsent() override { return -1; }
    int64_t SendRoom() override { return 0; }

private:
    ScriptedWire* m_wire;
};

// A frame the client wrote, unmasked.
struct WrittenClientFrame {
    // The frame's first byte as sent, with the FIN bit and the opcode together, so a whole text
    // frame has 0x80 | kWebSocketOpText here.
    uint8_t first;
    nettest::Bytes payload;
};

// Our client over a scripted stream, opened through the upgrade.
class ScriptedWebSocketTest : public WebSocketClientTest {
protected:
    void SetUp() override
    {
        WebSocketClientTest::SetUp();
        WebSocketURL url;
        // Nothing connects to this address. The URL only supplies the parts for the upgrade
        // request, and the scripted stream carries the bytes.
        ASSERT_TRUE(WebSocketURL::Parse("ws://127.0.0.1:9/", false, &url));
        client = std::make_unique<StreamWebSocketClient>(0, url, nullptr, std::make_unique<ScriptedStream>(&wire));
        // The first poll writes the upgrade request and returns 0, still waiting. The key has to
        // be read from that request before an answer can be made, and the second poll takes the
        // answer and returns 1, open.
        ASSERT_EQ(client->PollConnectState(), 0);
        const std::string request(wire.written.begin(), wire.written.end());
        const size_t keyAt = request.find("Sec-WebSocket-Key: ");
        ASSERT_NE(keyAt, std::string::npos) << request;
        // "Sec-WebSocket-Key: " is 19 characters long, so the key starts at keyAt + 19 and runs up
        // to the end of its line.
        const std::string key = request.substr(keyAt + 19, request.find("\r\n", keyAt) - keyAt - 19);
        wire.incoming = nettest::BytesOf(WebSocketUpgrade_Answer(key));
        ASSERT_EQ(client->PollConnectState(), 1);
        client->ReleaseHeld();
        // Drops the upgrade request from the record, so that the tests see and count just the
        // frames written after the connection opened.
        wire.written.clear();
        wire.writes = 0;
    }

    // The server sends pings whose payloads start with their number.
    void Ping(uint32_t count, size_t payloadSize)
    {
        // The payload needs at least four bytes, as WriteWord puts the number over the first four
        // and leaves the rest as filler.
        nettest::Bytes payload(payloadSize, 'p');
        for (uint32_t i = 0; i < count; ++i) {
            WriteWord(payload.data(), i);
            const nettest::Bytes frame = UnmaskedServerFrame(9, payload);
            wire.incoming.insert(wire.incoming.end(), frame.begin(), frame.end());
        }
    }

    // Updates until no message is left.
    void Update()
    {
        // The messages themselves are discarded. A ping yields no message, so with nothing but
        // pings on the wire the first call already returns false, after going through all the
        // reads.
        const uint8_t* bytes;
        int32_t length;
        bool isText;
        while (client->Update(&bytes, &length, &isText)) {
        }
    }

    // Every whole frame the client wrote, of at most 125 payload bytes.
    std::vector<WrittenClientFrame> Written() const
    {
        std::vector<WrittenClientFrame> frames;
        const nettest::Bytes& bytes = wire.written;
        // A client's frames are masked, so the smallest is six bytes: two of header and four of
        // mask key. The payload follows at offset 6, and byte i is restored by XOR with key byte i
        // % 4.
        for (size_t at = 0; at + 6 <= bytes.size();) {
            const size_t length = bytes[at + 1] & 0x7f;
            // A frame cut short by the wire's room ends the walk without an error, so a test that
            // cares about leftovers has to check the size of written itself.
            if (at + 6 + length > bytes.size())
                break;
            WrittenClientFrame frame{bytes[at], {}};
            for (size_t i = 0; i < length; ++i)
                frame.payload.push_back(bytes[at + 6 + i] ^ bytes[at + 2 + i % 4]);
            frames.push_back(frame);
            at += 6 + length;
        }
        return frames;
    }

    // The ping numbers the pongs carry, in the order written.
    std::vector<uint32_t> Pongs() const
    {
        std::vector<uint32_t> numbers;
        for (const WrittenClientFrame& frame : Written()) {
            // This has to be an EXPECT: the ASSERT macros return without a value, which a function
            // returning a vector does not allow.
            EXPECT_EQ(frame.first, 0x80 | kWebSocketOpPong);
            numbers.push_back(ReadWord(frame.payload.data()));
        }
        return numbers;
    }

    // Declared before client so that it is destroyed after it, since the stream inside client
    // keeps a pointer to this wire.
    ScriptedWire wire;
    // Hides the base fixture's client, which is a socket id. In the scripted tests the name means
    // the client object itself.
    std::unique_ptr<StreamWebSocketClient> client;
};

TEST_F(ScriptedWebSocketTest, APingFloodIsAnsweredByOnePongARead)
{
    constexpr uint32_t kPings = 1000;
    constexpr size_t kPingSize = 6;  // Two header bytes, the ping's number.
    Ping(kPings, 4);
    // Each read hands out 600 bytes, exactly 100 pings, so 6000 bytes take ten reads. The pongs
    // expected are those for pings 99, 199 and so on up to 999, each in a write of its own.
    wire.chunk = 100 * kPingSize;
    Update();
    std::vector<uint32_t> expected;
    for (uint32_t read = 1; read <= kPings / 100; ++read)
        expected.push_back(read * 100 - 1);
    EXPECT_EQ(Pongs(), expected) << "the latest ping of each read";
    EXPECT_EQ(wire.writes, int(expected.size()));
}

TEST_F(ScriptedWebSocketTest, PingsFromAServerThatNeverReadsKeepOnePongWaiting)
{
    constexpr size_t kPongSize = 131;  // Two header bytes, the mask key, 125 payload bytes.
    Ping(1000, 125);
    // A ping takes 127 bytes here, so one read again holds exactly 100 of them.
    wire.chunk = 100 * (2 + 125);
    // The server takes one pong and a half, then nothing until every ping is in.
    wire.room = kPongSize + kPongSize / 2;
    // With room for 196 bytes, the pong for ping 99 goes out whole and the one for 199 stops after
    // 65 of its 131 bytes. From then on each read replaces the waiting answer, from 299 up to 999.
    Update();
    wire.room = SIZE_MAX;
    // On an open connection this poll sends what is queued: the missing 66 bytes of pong 199, then
    // pong 999. The size check that follows matters because Written skips an incomplete last frame
    // silently.
    client->PollConnectState();
    ASSERT_EQ(wire.written.size() % kPongSize, 0u);
    // The one cut short is finished; of the rest only the latest ping's answer waited.
    EXPECT_EQ(Pongs(), (std::vector<uint32_t>{99, 199, 999}));
}

TEST_F(ScriptedWebSocketTest, FramesThatQueueGoOutInOneWrite)
{
    wire.room = 0;
    const uint8_t first[] = {'a', 'b'};
    const uint8_t second[] = {'c'};
    // Send returns true although the wire takes nothing, because the frame is queued. The pong
    // joins the same queue behind both, which fixes the order checked below.
    EXPECT_TRUE(client->Send(first, 2, true));
    EXPECT_TRUE(client->Send(second, 1, false));
    Ping(1, 4);
    Update();
    EXPECT_EQ(wire.writes, 0);
    wire.room = SIZE_MAX;
    client->PollConnectState();
    EXPECT_EQ(wire.writes, 1);
    const std::vector<WrittenClientFrame> frames = Written();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].first, 0x80 | kWebSocketOpText);
    EXPECT_EQ(frames[0].payload, (nettest::Bytes{'a', 'b'}));
    EXPECT_EQ(frames[1].first, 0x80 | kWebSocketOpBinary);
    EXPECT_EQ(frames[1].payload, (nettest::Bytes{'c'}));
    EXPECT_EQ(frames[2].first, 0x80 | kWebSocketOpPong);
}

TEST_F(ScriptedWebSocketTest, APingReadBeforeABrokenFrameGoesUnanswered)
{
    Ping(1, 4);
    // Opcode 3 is reserved, so this frame is an error. It arrives in the same read as the ping,
    // before the pong for that read has been written.
    const nettest::Bytes broken = UnmaskedServerFrame(3, {});
    wire.incoming.insert(wire.incoming.end(), broken.begin(), broken.end());
    Update();
    Update();
    EXPECT_TRUE(client->IsClosed());
    EXPECT_TRUE(wire.written.empty()) << "the connection ended with the broken frame";
}

TEST_F(HostileWebSocketTest, AFramePastTheCapEndsTheConnection)
{
    // Declared before hostile because the server thread holds a reference to it. Locals are
    // destroyed in reverse, so the thread has been joined by the time this goes away.
    std::atomic<bool> closed{false};
    HostileServer hostile([&](int fd, const std::atomic<bool>& stop) {
        nettest::Bytes header = {0x82, 127};
        // Writes 64 MiB plus one, 67108865, as eight bytes with the highest first: 0, 0, 0, 0, 4,
        // 0, 0, 1. No payload follows, so the client has to refuse on the header alone.
        for (int shift = 56; shift >= 0; shift -= 8)
            header.push_back(uint8_t(((uint64_t(64) << 20) + 1) >> shift));
        nettest::SendAll(fd, header);
        char byte;
        pollfd entry{fd, POLLIN, 0};
        while (!stop && !closed) {
            // The short poll lets the loop look at stop every 10 ms instead of hanging in recv. A
            // recv of 0 or less means that the client has ended the connection.
            if (poll(&entry, 1, 10) == 1)
                closed = recv(fd, &byte, 1, 0) <= 0;
        }
    });
    ConnectTo(hostile);
    ASSERT_TRUE(PumpUntil([&] { return closed.load(); })) << Log();
    EXPECT_NE(Log().find("Socket(" + std::to_string(int(socket)) + ") - Lost connection to 127.0.0.1\n"),
              std::string::npos)
        << Log();
    EXPECT_TRUE(DataOf(socket).empty());
}

// A wss server that answers the upgrade and sends one text message.
void AnswerAndGreet(const nettest::RequestSeen& request, nettest::Reply& reply)
{
    // The message is an unmasked text frame: 0x81, the length 5, then "hello", 7 bytes in all. It
    // is sent together with the answer, so the client may receive both in one read and must not
    // lose what follows the upgrade.
    reply.Send(WebSocketUpgrade_Answer(request.Header("Sec-WebSocket-Key")) + std::string("\x81\x05hello", 7));
    while (!reply.Stopping())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class SecureWebSocketTest : public WebSocketClientTest {
protected:
    // Has to run before the connect, so that the certificate check finds the test's own authority.
    void Trust(const nettest::TlsIdentity& identity)
    {
        caFile = root / "ca.pem";
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before its path is handed on.
        std::ofstream(caFile) << identity.caPem;
        host::HttpSetTrustedCaFile(caFile.string());
    }
    void TearDown() override
    {
        // The trusted file is set through a free function and not held by the fixture, so it is
        // changed back here to keep one test's authority out of the next.
        host::HttpSetTrustedCaFile("");
        WebSocketClientTest::TearDown();
    }
    std::filesystem::path caFile;
};

TEST_F(SecureWebSocketTest, WssVerifiesTheServerAndReceives)
{
    // Declared before the server, which is given a pointer to it.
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
    // The path of the URL must come through as the request's target, and the text frame sent right
    // behind the answer must arrive as type 2.
    EXPECT_EQ(tls.Requests()[0].target, "/secure");
    EXPECT_EQ(tls.Requests()[0].Header("User-Agent"), "Lumbrix");
}

TEST_F(SecureWebSocketTest, AnUntrustedCertificateIsRefused)
{
    Trust(nettest::MakeTlsIdentity("Trusted Test CA"));
    // Signed by a different authority than the one trusted above, so the server is reachable and
    // speaks TLS, and the certificate is what makes the connect fail.
    const nettest::TlsIdentity stranger = nettest::MakeTlsIdentity("Unknown Test CA");
    nettest::LoopbackServer tls(AnswerAndGreet, &stranger);
    socket = Number(Call("network_create_socket", {Real(7)}));
    const std::string url = "wss://localhost:" + std::to_string(tls.Port()) + "/";
    EXPECT_EQ(Number(Call("network_connect_raw", {Real(socket), Str(url.c_str()), Real(0)})), -1);
    EXPECT_NE(Log().find("WebSocket connection failed"), std::string::npos) << Log();
    // The refusal comes during the TLS handshake, so the upgrade request must not have reached the
    // server.
    EXPECT_TRUE(tls.Requests().empty());
}

}  // namespace
