// RFC 6455 frames: the encoder's length forms, and the unpacking of what a
// WebSocket server's client sends.
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/WebSocket/WebSocket_Frame.h"
#include "tests/networking/NetworkTestSupport.h"

namespace {

using namespace nettest;

// Builds frames by hand, apart from the encoder under test, so an error in the encoder cannot
// cancel itself out. The first byte is passed in raw, which lets tests form fragments, control
// frames and reserved opcodes.
Bytes Frame(uint8_t first, const Bytes& payload, bool mask)
{
    Bytes frame = {first};
    const size_t n = payload.size();
    const uint8_t maskBit = mask ? 0x80 : 0;
    if (n <= 125) {
        frame.push_back(uint8_t(n) | maskBit);
    } else if (n < 65536) {
        // The marker 126 announces a two-byte length and 127 an eight-byte one, both with the high
        // byte first. 200 bytes give 126, 0, 200. The top bit of the same byte tells whether a
        // mask key follows.
        frame.push_back(126 | maskBit);
        frame.push_back(uint8_t(n >> 8));
        frame.push_back(uint8_t(n));
    } else {
        frame.push_back(127 | maskBit);
        for (int i = 7; i >= 0; --i)
            frame.push_back(uint8_t(uint64_t(n) >> (8 * i)));
    }
    const uint8_t key[4] = {0x11, 0x22, 0x33, 0x44};
    if (mask)
        frame.insert(frame.end(), key, key + 4);
    // Payload byte i is masked with key byte i % 4. The key is fixed, so the same arguments give
    // the same frame and results can be compared whole.
    for (size_t i = 0; i < n; ++i)
        frame.push_back(mask ? payload[i] ^ key[i % 4] : payload[i]);
    return frame;
}

// Most tests feed bytes straight to UnpackWebSocket, others go through the connection with
// ReadStream. What is unfinished, a cut frame or a message in fragments, is kept in the vxSocket
// between calls.
class WebSocketFrameTest : public NetworkTest {
protected:
    // A connected client of a WebSocket server, past its upgrade.
    vxSocket* ServerClient(int* peer)
    {
        // The peer descriptor is the far end of the connection: what a test sends there the socket
        // reads, and pongs and messages from the socket come out there.
        vxSocket* socket = ConnectedSocket(peer, eSocketType_ws);
        socket->server = &serverStandIn;
        socket->state = kSocketStateConnected;
        return socket;
    }

    // Every message the bytes complete, as (text flag, payload).
    std::vector<std::pair<bool, std::string>> Unpack(vxSocket* socket, Bytes bytes)
    {
        // Takes the bytes by value because the unpacker wants writable pointers. Each call hands
        // out at most one message and moves the cursor, so the loop runs until nothing complete is
        // left, copying each message before the next call.
        std::vector<std::pair<bool, std::string>> messages;
        uint8_t* cursor = bytes.data();
        uint8_t* end = bytes.data() + bytes.size();
        uint8_t* message = nullptr;
        int32_t length = 0;
        bool isText = false;
        while (socket->UnpackWebSocket(&cursor, &end, &message, &length, &isText))
            messages.emplace_back(isText, std::string(reinterpret_cast<char*>(message), size_t(length)));
        return messages;
    }

    // The stand-in server is none of the table's.
    void Release(vxSocket* socket)
    {
        socket->server = nullptr;
        FreeSocketByPointer(socket);
    }

    void TearDown() override
    {
        for (SocketSlot& slot : g_SocketSlots) {
            if (slot.socket)
                slot.socket->server = nullptr;
        }
        NetworkTest::TearDown();
    }

    // Owns no socket: its clients stay in the test's hands.
    vxServer serverStandIn{true};
};

TEST_F(WebSocketFrameTest, EncoderPicksTheLengthForm)
{
    struct LengthCase {
        int32_t n;
        Bytes header;
    };
    // The sizes sit on both sides of the two borders, 125 to 126 and 65535 to 65536. The last is
    // 0x10000, which as eight bytes reads 0, 0, 0, 0, 0, 1, 0, 0.
    const std::vector<LengthCase> cases = {
        {125, {0x82, 125}},
        {126, {0x82, 126, 0x00, 0x7E}},
        {65535, {0x82, 126, 0xFF, 0xFF}},
        {65536, {0x82, 127, 0, 0, 0, 0, 0, 1, 0, 0}},
    };
    for (const LengthCase& test : cases) {
        SCOPED_TRACE(test.n);
        const Bytes payload(size_t(test.n), 0x5A);
        int32_t capacity = 0;
        // Without an output the call returns false and reports the size needed: 127 bytes for a
        // payload of 125, but 130 for 126, as the header grows from two bytes to four. The second
        // call then gets a buffer of that size.
        EXPECT_FALSE(WebSocket_EncodeFrame(nullptr, &capacity, payload.data(), test.n, false, false));
        ASSERT_EQ(capacity, int32_t(test.header.size()) + test.n);
        Bytes frame(static_cast<size_t>(capacity));
        ASSERT_TRUE(WebSocket_EncodeFrame(frame.data(), &capacity, payload.data(), test.n, false, false));
        EXPECT_EQ(Bytes(frame.begin(), frame.begin() + long(test.header.size())), test.header);
        EXPECT_EQ(Bytes(frame.begin() + long(test.header.size()), frame.end()), payload);
    }
}

TEST_F(WebSocketFrameTest, MaskedFrameRoundTrips)
{
    int peer = -1;
    vxSocket* socket = ServerClient(&peer);
    const Bytes payload = BytesOf("masked hello");
    int32_t capacity = 64;
    Bytes frame(64);
    ASSERT_TRUE(WebSocket_EncodeFrame(frame.data(), &capacity, payload.data(), int32_t(payload.size()), true, true));
    // Capacity goes in as the space available and comes back as the frame's length: 2 bytes of
    // header, 4 of mask key and 12 of payload make 18.
    frame.resize(size_t(capacity));
    EXPECT_EQ(frame[0], 0x81);
    EXPECT_EQ(frame[1], 0x80 | payload.size());
    const auto messages = Unpack(socket, frame);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].first);
    EXPECT_EQ(messages[0].second, "masked hello");
}

TEST_F(WebSocketFrameTest, FragmentsMakeOneMessage)
{
    int peer = -1;
    vxSocket* socket = ServerClient(&peer);
    // The opcode of the first fragment decides the type and the continuations carry opcode 0. The
    // FIN bit on the third, 0x80, completes the message. The last frame shows that the state is
    // reset afterwards and that an unmasked frame is read too.
    const Bytes bytes = Join({Frame(0x02, BytesOf("one "), true), Frame(0x00, BytesOf("two "), true),
                              Frame(0x80, BytesOf("three"), true), Frame(0x81, BytesOf("next"), false)});
    const auto messages = Unpack(socket, bytes);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], std::make_pair(false, std::string("one two three")));
    EXPECT_EQ(messages[1], std::make_pair(true, std::string("next")));
}

TEST_F(WebSocketFrameTest, AMessageOfManyFragmentsIsCopiedABoundedNumberOfTimes)
{
    int peer = -1;
    vxSocket* socket = ServerClient(&peer);
    constexpr int kFragments = 20000;
    int grown = 0;
    std::vector<std::pair<bool, std::string>> messages;
    for (int i = 0; i < kFragments; ++i) {
        const uint8_t first = i == 0 ? 0x02 : (i == kFragments - 1 ? 0x80 : 0x00);
        // Compared with the capacity after the fragment, so grown counts the fragments that made
        // the buffer larger. Growing by half each time, 25 steps or so lead from one byte past
        // 20000, which is within the limit of 40.
        const int32_t capacity = socket->messageCapacity;
        for (const auto& message : Unpack(socket, Frame(first, BytesOf("f"), true)))
            messages.push_back(message);
        grown += socket->messageCapacity != capacity;
    }
    // The message grows by half at least: a few dozen times, not once a fragment.
    EXPECT_LE(grown, 40);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second, std::string(kFragments, 'f'));
}

TEST_F(WebSocketFrameTest, PingIsAnsweredAndTheNextFrameStillRead)
{
    int peer = -1;
    vxSocket* socket = ServerClient(&peer);
    // The ping yields no message of its own and must not stop the unpacking, so the data frame
    // behind it is the single result. Its pong is 15 bytes: two of header and the 13 of the ping's
    // payload, unmasked.
    const auto messages = Unpack(
        socket, Join({Frame(0x89, BytesOf("are you there"), true), Frame(0x82, BytesOf("data"), true)}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second, "data");
    // The pong goes once what was read has been cut.
    EXPECT_EQ(socket->FlushOutgoing(), 15);
    EXPECT_EQ(ReceiveSome(peer, 64), Frame(0x8A, BytesOf("are you there"), false));
}

TEST_F(WebSocketFrameTest, AFloodOfPingsInOneReadIsAnsweredWithTwoPongs)
{
    constexpr uint32_t kPings = 10000;
    int peer = -1;
    vxSocket* socket = ServerClient(&peer);
    Bytes bytes;
    for (uint32_t i = 0; i < kPings; ++i) {
        // The payload is the ping's number with the low byte first, which tells the pongs apart:
        // the last, 9999, is 0x0F, 0x27. A masked ping takes 8 bytes here.
        const Bytes ping = Frame(0x89, {uint8_t(i), uint8_t(i >> 8)}, true);
        bytes.insert(bytes.end(), ping.begin(), ping.end());
    }
    const Bytes data = Frame(0x82, BytesOf("data"), true);
    bytes.insert(bytes.end(), data.begin(), data.end());
    SendAll(peer, bytes);
    // Waits until all 80010 bytes have arrived, so that the single ReadStream below faces the
    // whole flood and the number of pongs does not depend on timing.
    ASSERT_TRUE(WaitForBytes(socket->handle, int(bytes.size())));
    EXPECT_TRUE(socket->ReadStream(nullptr));
    RunEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("payload"), "data");
    // The first ping's pong, and the latest one's once the first was taken.
    const Bytes first = Frame(0x8A, {0, 0}, false);
    const Bytes last = Frame(0x8A, {uint8_t(kPings - 1), uint8_t((kPings - 1) >> 8)}, false);
    ASSERT_TRUE(WaitForBytes(peer, int(first.size() + last.size())));
    EXPECT_EQ(ReceiveSome(peer, 64), Join({first, last}));
    Release(socket);
}

TEST_F(WebSocketFrameTest, APollCutsAShareOfFramesAndTheRestWaits)
{
    constexpr int kPings = 100000;
    int peer = -1;
    vxSocket* socket = ServerClient(&peer);
    Bytes bytes;
    for (int i = 0; i < kPings; ++i) {
        const Bytes ping = Frame(0x89, {}, true);
        bytes.insert(bytes.end(), ping.begin(), ping.end());
    }
    const Bytes data = Frame(0x82, BytesOf("data"), true);
    bytes.insert(bytes.end(), data.begin(), data.end());
    // Sends from a second thread because the 600010 bytes may not fit the connection's buffers. On
    // the test's own thread the send could then block with nobody reading.
    std::thread sender([&] { SendAll(peer, bytes); });
    int polls = 0;
    while (events.empty() && polls < 1000) {
        // Frames already taken off the connection no longer make the handle readable, so the
        // backlog is asked first. Waiting on the handle alone could miss frames the socket already
        // holds.
        if (socket->HasBacklog() || WaitReadable(socket->handle))
            socket->ReadStream(nullptr);
        RunEvents();
        ++polls;
    }
    // Joined before the assertions, because a failed ASSERT leaves the function and destroying a
    // thread that is still joinable ends the program.
    sender.join();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("payload"), "data");
    // All 100001 frames divided by the share of one poll, rounded up. With a share of 1000, for
    // example, that would be 101 polls. Finishing in fewer means that a poll took more than its
    // share.
    EXPECT_GE(polls, (kPings + 1 + kFramesPerPoll - 1) / kFramesPerPoll);
    Release(socket);
}

TEST_F(WebSocketFrameTest, CutFramesWaitForTheNextRead)
{
    const Bytes frame = Frame(0x82, BytesOf("a payload long enough"), true);
    // Inside the header, inside the mask key, inside the payload.
    for (const long cut : {1L, 4L, 9L}) {
        SCOPED_TRACE(cut);
        int peer = -1;
        vxSocket* socket = ServerClient(&peer);
        EXPECT_TRUE(Unpack(socket, Bytes(frame.begin(), frame.begin() + cut)).empty());
        const auto messages = Unpack(socket, Bytes(frame.begin() + cut, frame.end()));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].second, "a payload long enough");
        Release(socket);
    }
}

TEST_F(WebSocketFrameTest, CloseIsLoggedWithItsCode)
{
    int peer = -1;
    vxSocket* socket = ServerClient(&peer);
    // The close code is the first two payload bytes, high byte first: 0x03E8 is 1000. The data
    // frame behind the close is dropped, which is why no message comes out.
    EXPECT_TRUE(Unpack(socket, Join({Frame(0x88, {0x03, 0xE8}, true), Frame(0x82, BytesOf("after"), true)})).empty());
    EXPECT_TRUE(log.Has("Socket(0): Connection closed, error code 1000.\n")) << log.Text();
    EXPECT_TRUE(Unpack(socket, Frame(0x88, {}, true)).empty());
    EXPECT_TRUE(log.Has("Socket(0): Connection closed, no error.\n")) << log.Text();
}

TEST_F(WebSocketFrameTest, UnknownOpcodeIsLoggedAndTheRestDropped)
{
    int peer = -1;
    vxSocket* socket = ServerClient(&peer);
    EXPECT_TRUE(Unpack(socket, Join({Frame(0x83, BytesOf("x"), false), Frame(0x82, BytesOf("y"), false)})).empty());
    // The logged length is not that of the frame's payload but of all the bytes left: two unmasked
    // frames of 3 bytes each make 6.
    EXPECT_TRUE(log.Has("Socket(0): Unknown WebSocket opcode 3 (header is 0x83, length is 6)\n")) << log.Text();
}

TEST_F(WebSocketFrameTest, FramesTooLongToTakeEndTheConnection)
{
    // The first header announces 2^32 bytes. The second is a ping of 126, one more than a control
    // frame may carry. Only the headers are sent, so the refusal cannot wait for the payload.
    for (const Bytes& header : {Bytes{0x82, 127, 0, 0, 0, 1, 0, 0, 0, 0}, Bytes{0x89, 126, 0, 126}}) {
        int peer = -1;
        vxSocket* socket = ServerClient(&peer);
        SendAll(peer, header);
        ASSERT_TRUE(WaitForBytes(socket->handle, int(header.size())));
        EXPECT_FALSE(socket->ReadStream(nullptr));
        EXPECT_EQ(socket->pendingFrames.used, 0);
        Release(socket);
    }
}

TEST_F(WebSocketFrameTest, ServerClientSendsOneUnmaskedFrame)
{
    int peer = -1;
    vxSocket* socket = ServerClient(&peer);
    const Bytes payload = BytesOf("hi");
    // The third argument wraps the payload in the library's own packet header, the fourth makes it
    // text. The result counts the caller's 2 bytes, not what framing added.
    EXPECT_EQ(socket->SendWebSocket(payload.data(), 2, true, false), 2);
    EXPECT_EQ(ReceiveSome(peer, 64), Frame(0x82, Framed("hi"), false));
    EXPECT_EQ(socket->SendWebSocket(payload.data(), 2, false, true), 2);
    EXPECT_EQ(ReceiveSome(peer, 64), Frame(0x81, payload, false));
}

}  // namespace
