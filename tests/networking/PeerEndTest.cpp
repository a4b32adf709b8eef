// A peer that ends its side of the connection still gets what the game's
// sends reported sent, and then the end of the stream: a request peer that
// half-closes before it reads the answer, and a WebSocket peer whose Close
// is answered with a Close. The game gets one disconnect event for each.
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
    constexpr int64_t kAnswer = 8 * kMegabyte;
    ASSERT_GE(Serve(kRawServer), 0);
    const double buffer = PatternBuffer(kAnswer, 12);
    const double client = Join(kRawServer, Expected().Patterned(uint64_t(kAnswer), 12));
    ASSERT_GE(client, 0);
    StreamReader& reader = *readers.back();
    reader.Say("GET");
    reader.ShutdownSend();
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventData).empty(); }));
    EXPECT_EQ(EventsOf(kNetworkEventData)[0].data, "GET");
    EXPECT_EQ(Send(kRawServer, client, buffer, kAnswer), kAnswer);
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

}  // namespace
}  // namespace outgoingtest
