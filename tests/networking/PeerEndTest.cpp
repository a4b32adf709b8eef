// A peer that ends its side of the connection still gets what the game's
// sends reported sent, and then the end of the stream: a request peer that
// half-closes before it reads the answer, a WebSocket peer whose Close is
// answered with a Close (the game gets one disconnect event for each), and
// a WebSocket server whose Close the game's client answers.
#include "Files/Networking/WebSocket/WebSocketClient.h"
#include "tests/networking/OutgoingTestSupport.h"

namespace outgoingtest {
namespace {

using PeerEndTest = OutgoingTest;

// A Close frame with the status code, masked as a client sends it, or
// unmasked as a server answers it.
std::string CloseFrame(uint16_t code, bool masked)
{
    const uint8_t key[4] = {1, 2, 3, 4};
    const uint8_t status[2] = {uint8_t(code >> 8), uint8_t(code)};
    uint8_t header[kWebSocketHeaderCap];
    const uint32_t length = WebSocket_PutHeader(header, kWebSocketOpClose, 2, masked ? key : nullptr);
    std::string frame(reinterpret_cast<const char*>(header), length);
    for (int i = 0; i < 2; ++i)
        frame.push_back(char(masked ? status[i] ^ key[i] : status[i]));
    return frame;
}

TEST_F(PeerEndTest, AHalfClosingPeerReadsTheWholeAnswerThenTheEnd)
{
    constexpr int64_t kAnswerBytes = 8 * kMegabyte;
    struct RequestCase {
        const char* name;
        std::string request;
    };
    // The second fills the first read, which reads on and finds the end in the same update.
    const RequestCase cases[] = {
        {"a short request", "GET"},
        {"a request as long as a client's first read", std::string(size_t(kClientReceiveBufferSize), 'G')},
    };
    const double buffer = PatternBuffer(kAnswerBytes, 12);
    for (const RequestCase& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_GE(Serve(kRawServer), 0);
        const double client = Join(kRawServer, Expected().Patterned(uint64_t(kAnswerBytes), 12));
        ASSERT_GE(client, 0);
        StreamReader& reader = *readers.back();
        reader.Say(test.request);
        reader.ShutdownSend();
        ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventData).empty(); }));
        EXPECT_EQ(EventsOf(kNetworkEventData)[0].data, test.request);
        EXPECT_EQ(Send(kRawServer, client, buffer, kAnswerBytes), kAnswerBytes);
        ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventDisconnect).empty(); }));
        EXPECT_EQ(EventsOf(kNetworkEventDisconnect)[0].Number("socket"), int(client));
        EXPECT_FALSE(InUse(client));
        reader.Start();
        EXPECT_TRUE(PumpLong([&] { return reader.Ended(); }));
        EXPECT_TRUE(reader.Whole()) << reader.Read() << " of " << reader.Size() << " bytes read";
        EXPECT_FALSE(reader.Broken());
        PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(reader.PendingError(), 0) << "no reset after the end";
        EXPECT_EQ(EventsOf(kNetworkEventDisconnect).size(), 1u);
        EXPECT_EQ(Outgoing_Total(), 0);
        Call("network_destroy", {Real(server)});
        readers.clear();
        events.clear();
    }
    FreeBuffer(buffer);
}

TEST_F(PeerEndTest, AWebSocketCloseIsAnsweredAfterWhatWaitsThenTheConnectionEnds)
{
    constexpr int64_t kWaiting = 8 * kMegabyte;
    ASSERT_GE(Serve(kWebSocketServer), 0);
    const double buffer = PatternBuffer(kWaiting, 13);
    const double client = Join(
        kWebSocketServer,
        Expected().Literal(FrameHeader(kWaiting)).Patterned(uint64_t(kWaiting), 13).Literal(CloseFrame(1001, false)));
    ASSERT_GE(client, 0);
    EXPECT_EQ(Number(Call("network_send_raw", {Real(client), Real(buffer), Real(double(kWaiting))})), kWaiting);
    StreamReader& reader = *readers.back();
    reader.Say(CloseFrame(1001, true));
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventDisconnect).empty(); })) << Log();
    EXPECT_EQ(EventsOf(kNetworkEventDisconnect)[0].Number("socket"), int(client));
    reader.Start();
    EXPECT_TRUE(PumpLong([&] { return reader.Ended(); }));
    EXPECT_TRUE(reader.Whole()) << reader.Read() << " of " << reader.Size() << " bytes read";
    EXPECT_FALSE(reader.Broken());
    EXPECT_EQ(EventsOf(kNetworkEventDisconnect).size(), 1u);
    FreeBuffer(buffer);
}

// The frames a WebSocket client wrote, unmasked, in order; a frame cut
// short at the end is left out.
std::vector<std::pair<uint8_t, std::string>> ClientFrames(const std::string& bytes)
{
    std::vector<std::pair<uint8_t, std::string>> frames;
    const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto* end = at + bytes.size();
    while (end - at >= 6) {
        const uint8_t opcode = at[0] & 0x0F;
        uint64_t length = at[1] & 0x7F;
        size_t header = 2;
        if (length >= 126) {
            const size_t extra = length == 126 ? 2 : 8;
            length = 0;
            for (size_t i = 0; i < extra && header + i < size_t(end - at); ++i)
                length = (length << 8) | at[header + i];
            header += extra;
        }
        if (uint64_t(end - at) < header + 4 + length)
            break;
        const uint8_t* key = at + header;
        std::string payload(size_t(length), '\0');
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = char(key[4 + i] ^ key[i & 3]);
        frames.emplace_back(opcode, std::move(payload));
        at += header + 4 + length;
    }
    return frames;
}

TEST_F(PeerEndTest, AServersCloseIsAnsweredByTheGamesClientBehindWhatWaitsThenItsStreamEnds)
{
    constexpr int64_t kSend = kMegabyte;
    const double buffer = PatternBuffer(kSend, 14);
    std::string payload(size_t(kSend), '\0');
    streampeer::FillPattern(reinterpret_cast<uint8_t*>(payload.data()), 0, payload.size(), 14);
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "the socket destroyed while its answer waits" : "the socket kept");
        uint16_t listenPort = 0;
        const int listening = nettest::Listener(&listenPort);
        const double socket = Number(Call("network_create_socket", {Real(eSocketType_ws)}));
        const std::string url = "ws://127.0.0.1:" + std::to_string(listenPort) + "/";
        ASSERT_EQ(Number(Call("network_connect_raw_async", {Real(socket), dstest::Str(url.c_str()), Real(0)})), socket);
        const int peer = PumpAccept(listening);
        close(listening);
        ASSERT_GE(peer, 0);
        streampeer::SendText(peer, UpgradeAnswerFor(PumpReadHead(peer)));
        ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventConnectResult).empty(); })) << Log();
        // The peer reads nothing: sends until one waits behind the full stream.
        size_t sends = 0;
        while (Outgoing_Total() == 0 && sends < 256) {
            ASSERT_EQ(Number(Call("network_send_raw", {Real(socket), Real(buffer), Real(double(kSend))})), kSend);
            ++sends;
        }
        ASSERT_GT(Outgoing_Total(), 0);
        // The bound full: the answer is the client's own, never refused by it.
        g_OutgoingBound = Outgoing_Total();
        streampeer::SendText(peer, ServerFrame(kWebSocketOpClose, std::string("\x03\xE8", 2)));
        PumpFor(std::chrono::milliseconds(100));
        EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(buffer), Real(double(kSend))})), -1);
        EXPECT_EQ(LogCount("Attempted to send packet on closed WebSocket"), 1u);
        if (destroyed)
            Call("network_destroy", {Real(socket)});
        // The peer reads now, while the game runs.
        bool ended = false, broken = false;
        const std::string got = PumpRead(peer, size_t(-1), &ended, &broken);
        EXPECT_TRUE(ended);
        EXPECT_FALSE(broken) << "no reset";
        const auto frames = ClientFrames(got);
        ASSERT_EQ(frames.size(), sends + 1) << got.size() << " bytes read";
        for (size_t i = 0; i < sends; ++i) {
            EXPECT_EQ(frames[i].first, kWebSocketOpBinary);
            EXPECT_TRUE(frames[i].second == payload) << "frame " << i;
        }
        EXPECT_EQ(frames[sends].first, kWebSocketOpClose);
        EXPECT_EQ(Outgoing_Total(), 0);
        g_OutgoingBound = kOutgoingBound;
        close(peer);
        if (!destroyed) {
            WebSocketClient* client = g_SocketSlots[int(socket)].socket->webSocket;
            EXPECT_TRUE(PumpUntil([&] { return !client->OpenStream(); })) << "closed once the server ended";
            Call("network_destroy", {Real(socket)});
        }
        events.clear();
        consoles.debug.Clear();
    }
    FreeBuffer(buffer);
}

}  // namespace
}  // namespace outgoingtest
