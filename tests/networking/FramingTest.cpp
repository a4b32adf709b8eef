// Cutting a stream into packets: framed packets by their header, everything
// else as raw blocks, incomplete packets kept for the next read; on a raw
// connection a run too short for a header goes as it came.
#include "tests/networking/NetworkTestSupport.h"

namespace {

using namespace nettest;

// Lays out the three header words in order: magic at byte 0, size at 4, length at 8. Nothing is
// checked, so the tests can build headers that the splitter has to turn down; a length of -4 keeps
// its bits through the cast.
Bytes Header(uint32_t magic, uint32_t size, int32_t length)
{
    Bytes bytes(12);
    WriteWord(bytes.data(), magic);
    WriteWord(bytes.data() + 4, size);
    WriteWord(bytes.data() + 8, uint32_t(length));
    return bytes;
}

// One stream scenario: each entry of reads is sent and then read as a unit, so its boundaries are
// the places where the stream is cut. Payloads may number more or fewer than the reads.
struct SplitCase {
    const char* rule;
    std::vector<Bytes> reads;
    // The payload of each event, in order.
    std::vector<std::string> payloads;
};

class FramingTest : public NetworkTest { };

// The connection is marked framed, so a short run that may begin a header is held until more
// arrives: the first 5 bytes of "hello" give no event of their own. Bytes that match no magic,
// such as a trailing "x", come out at once.
TEST_F(FramingTest, StreamIsCutIntoPackets)
{
    const Bytes raw = BytesOf("GET / HTTP/1.1\r\nabc");
    // A refused length does not cost any bytes: the expected payload is all 16, the 12 of the
    // header included.
    const Bytes negative = Join({Header(kFramedMagic, 12, -4), BytesOf("abcd")});
    const Bytes oversize = Join({Header(kFramedMagic, 12, kPacketCap + 1), BytesOf("abcd")});
    const Bytes debuggerZero = Join({Header(kDebuggerMagic, 44, 0), BytesOf("xyz")});
    const Bytes framedTwo = Framed("second");
    const Bytes hello = Framed("hello");
    // Here the length covers the whole packet: 12 header bytes and 8 of body make 20. The event
    // carries the header too, unlike a framed packet's, which holds the payload alone.
    const Bytes debugger = Join({Header(kDebuggerMagic, 44, 20), BytesOf("12345678")});
    // Each of these two is over half a receive buffer, so both together cannot fit in one. The
    // third exceeds a buffer by itself and has to be put together from several pieces.
    const std::string first(kSocketReceiveBufferSize / 2 + 10, 'a');
    const std::string second(kSocketReceiveBufferSize / 2 + 20, 'b');
    const std::string beyond(kSocketReceiveBufferSize + 100, 'c');
    const std::vector<SplitCase> cases = {
        {"two packets in one read", {Join({Framed("first"), Framed("second")})}, {"first", "second"}},
        {"a packet split over two reads",
         {Bytes(framedTwo.begin(), framedTwo.begin() + 15), Bytes(framedTwo.begin() + 15, framedTwo.end())},
         {"second"}},
        {"a header split inside its words",
         {Bytes(hello.begin(), hello.begin() + 5), Join({Bytes(hello.begin() + 5, hello.end()), Framed("world")})},
         {"hello", "world"}},
        {"a debugger header split after its magic",
         {Join({Framed("one"), Bytes(debugger.begin(), debugger.begin() + 4)}),
          Bytes(debugger.begin() + 4, debugger.end())},
         {"one", std::string(debugger.begin(), debugger.end())}},
        {"1 trailing byte", {Join({Framed("one"), BytesOf("x")})}, {"one", "x"}},
        {"11 trailing bytes", {Join({Framed("one"), BytesOf("0123456789a")})}, {"one", "0123456789a"}},
        {"a raw block", {raw}, {std::string(raw.begin(), raw.end())}},
        {"a negative length", {negative}, {std::string(negative.begin(), negative.end())}},
        {"a length past the cap", {oversize}, {std::string(oversize.begin(), oversize.end())}},
        {"a debugger length of 0", {debuggerZero}, {std::string(debuggerZero.begin(), debuggerZero.end())}},
        {"an empty framed packet", {Framed("")}, {""}},
        // Large packets take the receive block itself: each event keeps its own.
        {"two large packets in two reads", {Framed(first), Framed(second)}, {first, second}},
        {"two large raw blocks in two reads", {BytesOf(first), BytesOf(second)}, {first, second}},
        {"a packet larger than the receive buffer", {Framed(beyond), Framed(first)}, {beyond, first}},
    };
    for (const SplitCase& test : cases) {
        SCOPED_TRACE(test.rule);
        events.clear();
        int peer = -1;
        vxSocket* socket = ConnectedSocket(&peer);
        socket->framed = true;
        for (const Bytes& read : test.reads) {
            SendAll(peer, read);
            // TCP may hand over a write in parts. Waiting until the whole piece has arrived keeps
            // the cut where the case puts it and lets a single ReadStream call see all of it.
            ASSERT_TRUE(WaitForBytes(socket->handle, int(read.size())));
            EXPECT_TRUE(socket->ReadStream(nullptr));
        }
        // Events run only after the last read, so those of separate reads are pending together. If
        // two large packets shared a block, the later one would overwrite the earlier and the
        // comparison below would show it.
        RunEvents();
        std::vector<std::string> payloads;
        for (const TextMap& event : events) {
            payloads.push_back(event.at("payload"));
            EXPECT_EQ(event.at("size"), std::to_string(event.at("payload").size()));
        }
        EXPECT_EQ(payloads, test.payloads);
        FreeSocketByPointer(socket);
    }
}

// Here framed stays unset, and that alone changes the outcome: the same 5 bytes of "hello" that
// wait on a framed connection are delivered at once. With 14 bytes the header is complete, so the
// packet is still held until its last three bytes come.
TEST_F(FramingTest, ARawConnectionTakesARunTooShortForAHeaderAsItCame)
{
    const Bytes hello = Framed("hello");
    const std::vector<SplitCase> cases = {
        {"the first byte of the magic", {BytesOf("\xde")}, {"\xde"}},
        {"a header cut inside its words",
         {Bytes(hello.begin(), hello.begin() + 5)},
         {std::string(hello.begin(), hello.begin() + 5)}},
        {"a whole header still frames its packet",
         {Bytes(hello.begin(), hello.begin() + 14), BytesOf("llo")},
         {"hello"}},
    };
    for (const SplitCase& test : cases) {
        SCOPED_TRACE(test.rule);
        events.clear();
        int peer = -1;
        vxSocket* socket = ConnectedSocket(&peer);
        for (const Bytes& read : test.reads) {
            SendAll(peer, read);
            ASSERT_TRUE(WaitForBytes(socket->handle, int(read.size())));
            EXPECT_TRUE(socket->ReadStream(nullptr));
        }
        RunEvents();
        std::vector<std::string> payloads;
        for (const TextMap& event : events)
            payloads.push_back(event.at("payload"));
        EXPECT_EQ(payloads, test.payloads);
        FreeSocketByPointer(socket);
    }
}

TEST_F(FramingTest, ManySmallPacketsInOneSendArriveOneByOne)
{
    constexpr size_t kPackets = 5000;
    int peer = -1;
    vxSocket* socket = ConnectedSocket(&peer);
    socket->framed = true;
    Bytes flood;
    for (size_t i = 0; i < kPackets; ++i) {
        // Even packets take 14 bytes and odd ones 12, a bare header, which makes 65000 bytes in
        // all. The empty ones must each raise an event too.
        const Bytes packet = Framed(i % 2 ? "" : "ab");
        flood.insert(flood.end(), packet.begin(), packet.end());
    }
    // Sending from this thread could block once the socket buffers are full, with nobody left to
    // read.
    std::thread sender([&] { SendAll(peer, flood); });
    // The deadline only ends a hang: a loaded machine polls seldom.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (events.size() < kPackets && std::chrono::steady_clock::now() < deadline) {
        // A poll takes a share of what waits; the rest is kept for the next.
        if (socket->HasBacklog() || WaitReadable(socket->handle))
            socket->ReadStream(nullptr);
        RunEvents();
    }
    // Joined ahead of the assertions, because a failing ASSERT returns at once and destroying a
    // joinable thread ends the program.
    sender.join();
    ASSERT_EQ(events.size(), kPackets);
    for (size_t i = 0; i < kPackets; ++i)
        ASSERT_EQ(events[i].at("payload"), i % 2 ? "" : "ab") << i;
}

// One ReadStream call delivers at most kPacketsPerPoll packets. Backlog means complete packets
// left over, so 5 bytes of a further packet do not count as one, though they are kept.
TEST_F(FramingTest, APollsShareEndsAtItsEdge)
{
    struct EdgeCase {
        const char* rule;
        int packets;
        // Bytes of one more packet that arrive with them.
        size_t cut;
        bool backlog;
    };
    const EdgeCase cases[] = {
        {"a share exactly", kPacketsPerPoll, 0, false},
        {"one packet past the share", kPacketsPerPoll + 1, 0, true},
        {"a share and the start of a packet", kPacketsPerPoll, 5, false},
    };
    const Bytes next = Framed("next");
    for (const EdgeCase& test : cases) {
        SCOPED_TRACE(test.rule);
        events.clear();
        int peer = -1;
        vxSocket* socket = ConnectedSocket(&peer);
        socket->framed = true;
        Bytes bytes;
        for (int i = 0; i < test.packets; ++i) {
            const Bytes packet = Framed(std::to_string(i));
            bytes.insert(bytes.end(), packet.begin(), packet.end());
        }
        bytes.insert(bytes.end(), next.begin(), next.begin() + long(test.cut));
        SendAll(peer, bytes);
        ASSERT_TRUE(WaitForBytes(socket->handle, int(bytes.size())));
        EXPECT_TRUE(socket->ReadStream(nullptr));
        RunEvents();
        EXPECT_EQ(events.size(), size_t(kPacketsPerPoll));
        EXPECT_EQ(socket->HasBacklog(), test.backlog);
        // Sends what is left of the 16 bytes of "next": 11 after a cut of 5, all of them after a
        // cut of 0. The second read must deliver any packet left over before it.
        SendAll(peer, Bytes(next.begin() + long(test.cut), next.end()));
        ASSERT_TRUE(WaitForBytes(socket->handle, int(next.size() - test.cut)));
        EXPECT_TRUE(socket->ReadStream(nullptr));
        RunEvents();
        ASSERT_EQ(events.size(), size_t(test.packets + 1));
        EXPECT_FALSE(socket->HasBacklog());
        // Payloads are running numbers, so a packet lost, repeated or reordered between the two
        // reads shows.
        for (int i = 0; i < test.packets; ++i)
            ASSERT_EQ(events[size_t(i)].at("payload"), std::to_string(i));
        EXPECT_EQ(events.back().at("payload"), "next");
        FreeSocketByPointer(socket);
    }
}

// Feeds the splitter directly, without a connection. The 4 MiB payload and its header make 1025
// pieces, the last of 12 bytes. Growing by half from 4096 bytes reaches that size in about 18
// steps, well under the limit of 40, while growing for each piece would take about a thousand.
TEST_F(FramingTest, ALongPacketArrivingALittleAtATimeIsCopiedABoundedNumberOfTimes)
{
    int32_t id = -1;
    vxSocket* socket = NewSocket(eSocketType_TCP, &id);
    const std::string payload(4 << 20, 'p');
    Bytes packet = Framed(payload);
    constexpr size_t kPiece = 4096;
    int grown = 0;
    for (size_t at = 0; at < packet.size(); at += kPiece) {
        const int32_t capacity = socket->pendingPackets.capacity;
        socket->SplitPackets(nullptr, packet.data() + at, int32_t(std::min(kPiece, packet.size() - at)),
                             kMessageTypeNone);
        // A changed capacity stands for one reallocation, and so for one copy of what was stored.
        grown += socket->pendingPackets.capacity != capacity;
    }
    // The store grows by half at least: a few dozen times, not once a piece.
    EXPECT_LE(grown, 40);
    RunEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("payload"), payload);
}

// The peer stays connected but silent, so false here means that nothing was read, not that the
// connection ended.
TEST_F(FramingTest, NothingToReadIsNoPacket)
{
    int peer = -1;
    vxSocket* socket = ConnectedSocket(&peer);
    EXPECT_FALSE(socket->ReadStream(nullptr));
    RunEvents();
    EXPECT_TRUE(events.empty());
}

TEST_F(FramingTest, DatagramHeaderIsTakenOnlyWithinTheDatagram)
{
    struct DatagramCase {
        const char* rule;
        Bytes datagram;
        std::string payload;
    };
    // The header claims 9 bytes but 3 follow. A stream would wait for the other 6; a datagram has
    // no continuation, so all 15 bytes are delivered, header included.
    const Bytes overrun = Join({Header(kFramedMagic, 12, 9), BytesOf("abc")});
    const std::vector<DatagramCase> cases = {
        {"a framed datagram gives its payload", Framed("hello"), "hello"},
        {"a length past the datagram makes it raw", overrun, std::string(overrun.begin(), overrun.end())},
        {"a raw datagram is whole", BytesOf("plain"), "plain"},
    };
    int32_t id = -1;
    vxSocket* socket = NewSocket(eSocketType_UDP, &id);
    for (const DatagramCase& test : cases) {
        SCOPED_TRACE(test.rule);
        events.clear();
        // The bytes are handed over directly, so the socket is never opened or bound in this test.
        socket->Deliver(int32_t(test.datagram.size()), test.datagram.data(), kMessageTypeNone);
        RunEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].at("payload"), test.payload);
    }
}

TEST_F(FramingTest, DatagramsArriveWithTheirSender)
{
    int32_t id = -1;
    vxSocket* socket = NewSocket(eSocketType_UDP, &id);
    socket->Open();
    ASSERT_EQ(socket->Bind(host::SocketBindAddress(0)), 0);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // Binding left the choice of port to the system, so the address to send to has to be asked
    // for.
    getsockname(socket->handle, reinterpret_cast<sockaddr*>(&address), &length);
    uint16_t senderPort = 0;
    const int sender = Track(BoundSocket(SOCK_DGRAM, &senderPort));
    const Bytes datagram = Framed("ping");
    // The empty datagram goes first: it must raise no event and must not keep the one behind it
    // from being read.
    for (const Bytes& bytes : {Bytes{}, datagram})
        sendto(sender, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ASSERT_TRUE(WaitReadable(socket->handle));
    socket->ReadDatagrams();
    socket->ReadDatagrams();
    RunEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("payload"), "ping");
    EXPECT_EQ(events[0].at("ip"), "127.0.0.1");
    // The port reported is the sender's own, not the one the receiving socket is bound to.
    EXPECT_EQ(events[0].at("port"), std::to_string(senderPort));
}

}  // namespace
