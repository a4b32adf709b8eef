// What a server's clients are sent: a peer that reads gets every byte the
// sends reported, whole and in order, however far behind it falls, and is
// kept; a destroyed client or server still delivers what its sends
// reported before its connections close, without a reset, whatever its
// peers sent that the game never read; the bytes waiting in all queues
// stay within one bound, a send past it is refused whole, and only a peer
// that takes nothing for the time-out is let go.
#include "tests/networking/OutgoingTestSupport.h"

namespace outgoingtest {
namespace {

using ServerOutgoingTest = OutgoingTest;

// The sends of one case and what the peer must read of them.
struct Sent {
    double buffer;
    int64_t size;
    // The seed the buffer was filled with. The expected bytes are made again from it, starting at
    // offset 0, so a send may take fewer bytes than the buffer holds, such as 100 from a buffer of
    // 2 MB.
    uint8_t seed;
};

// Joins, in the order of the sends, what the carriage puts before a send and the send's pattern. A
// framed send of 100 bytes gives a header that states 100 and then the 100 bytes; a raw one gives
// the 100 bytes alone. An empty send still adds its prefix.
Expected WireOf(const Carriage& carriage, const std::vector<Sent>& sends)
{
    Expected expected;
    for (const Sent& sent : sends)
        expected.Literal(carriage.prefix(sent.size)).Patterned(uint64_t(sent.size), sent.seed);
    return expected;
}

// The reader starts before the first send and takes bytes on its own thread while the game sends
// and pumps. Success needs three things together: the whole stream arrived, the connection is
// still open, and no bytes are left counted in the queues.
TEST_F(ServerOutgoingTest, AReaderAtFullSpeedGetsLongSendsWholeAndIsKept)
{
    struct Case {
        const Carriage& carriage;
        std::vector<int64_t> sizes;
    };
    // Past the 64 MB that one client's queue once allowed, each packet within the packet cap.
    const Case cases[] = {
        {kRawServer, {100 * kMegabyte, 100}},
        {kFramedServer, {63 * kMegabyte, 63 * kMegabyte, 100}},
        {kWebSocketServer, {63 * kMegabyte, 63 * kMegabyte, 100}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.carriage.rule);
        ASSERT_GE(Serve(test.carriage), 0);
        const double big = PatternBuffer(test.sizes[0], 1);
        const double small = PatternBuffer(100, 7);
        std::vector<Sent> sends;
        for (int64_t size : test.sizes)
            sends.push_back({size == 100 ? small : big, size, uint8_t(size == 100 ? 7 : 1)});
        const double client = Join(test.carriage, WireOf(test.carriage, sends));
        ASSERT_GE(client, 0);
        readers.back()->Start();
        // A framed send reports its header too, 100 + kFramedHeaderSize for the last one, while
        // the raw and the WebSocket send report the script's bytes alone.
        for (const Sent& sent : sends)
            EXPECT_EQ(Send(test.carriage, client, sent.buffer, sent.size), test.carriage.reported(sent.size));
        // Deleted while bytes may still wait, so their delivery must not depend on the script's
        // buffers.
        FreeBuffer(big);
        FreeBuffer(small);
        const StreamReader& reader = *readers.back();
        // Ends at a mismatch too, so that a failure shows at once and not after the full minute
        // that PumpLong allows.
        EXPECT_TRUE(PumpLong([&] { return reader.Read() >= reader.Size() || !reader.Matches(); }));
        EXPECT_TRUE(reader.Whole()) << reader.Read() << " of " << reader.Size() << " bytes read";
        EXPECT_FALSE(reader.Ended());
        EXPECT_TRUE(InUse(client));
        EXPECT_TRUE(EventsOf(kNetworkEventDisconnect).empty());
        EXPECT_EQ(Outgoing_Total(), 0);
        Call("network_destroy", {Real(server)});
        readers.clear();
        events.clear();
    }
}

// Runs six times: three kinds of connection, each with a silent and with a talking peer. The
// reader starts after the destroy, which therefore meets a queue that still holds bytes; they must
// then arrive up to the end of the stream.
TEST_F(ServerOutgoingTest, ADestroyedClientDeliversWhatItsSendsReportedThenEnds)
{
    for (const Carriage* carriage : {&kRawServer, &kFramedServer, &kWebSocketServer}) {
        // A peer that sent bytes the game never read: a close with them unread would reset the connection.
        for (const bool talks : {false, true}) {
            SCOPED_TRACE(carriage->rule);
            SCOPED_TRACE(talks ? "a peer whose bytes were never read" : "a silent peer");
            ASSERT_GE(Serve(*carriage), 0);
            const double buffer = PatternBuffer(10 * kMegabyte, 3);
            const double client = Join(*carriage, WireOf(*carriage, {{buffer, 10 * kMegabyte, 3}}));
            ASSERT_GE(client, 0);
            StreamReader& reader = *readers.back();
            // No Pump stands between this and the destroy, so the game gets no frame in which to
            // read the word.
            if (talks)
                reader.Say("unread");
            EXPECT_EQ(Send(*carriage, client, buffer, 10 * kMegabyte), carriage->reported(10 * kMegabyte));
            EXPECT_GT(Outgoing_Total(), 0) << "the peer has not read yet";
            Call("network_destroy", {Real(client)});
            EXPECT_FALSE(InUse(client)) << "the id is free at once";
            reader.Start();
            EXPECT_TRUE(PumpLong([&] { return reader.Ended(); }));
            EXPECT_TRUE(reader.Whole()) << reader.Read() << " of " << reader.Size() << " bytes read";
            EXPECT_FALSE(reader.Broken()) << "the end of the stream, not a reset";
            // A reset can follow after the end of the stream was read, so the game runs a little
            // longer before the socket is asked for an error.
            PumpFor(std::chrono::milliseconds(100));
            EXPECT_EQ(reader.PendingError(), 0) << "the connection was reset after its end";
            EXPECT_TRUE(EventsOf(kNetworkEventDisconnect).empty()) << "no event after the destroy";
            Call("network_destroy", {Real(server)});
            FreeBuffer(buffer);
            readers.clear();
            events.clear();
        }
    }
}

// Four clients are owed 4 MB each, and no reader starts until the server is gone. The seeds 11 to
// 14 differ by client, so bytes that reached the wrong peer would not match.
TEST_F(ServerOutgoingTest, ADestroyedServerDeliversEachClientsBytes)
{
    ASSERT_GE(Serve(kRawServer), 0);
    constexpr int kClients = 4;
    std::vector<double> clients, buffers;
    for (int i = 0; i < kClients; ++i) {
        const uint8_t seed = uint8_t(11 + i);
        buffers.push_back(PatternBuffer(4 * kMegabyte, seed));
        clients.push_back(Join(kRawServer, Expected().Patterned(uint64_t(4 * kMegabyte), seed)));
        ASSERT_GE(clients.back(), 0);
        EXPECT_EQ(Send(kRawServer, clients.back(), buffers.back(), 4 * kMegabyte), 4 * kMegabyte);
    }
    // One client goes first and is still draining when its server goes.
    Call("network_destroy", {Real(clients[0])});
    Pump();
    Call("network_destroy", {Real(server)});
    EXPECT_FALSE(InUse(server));
    for (double client : clients)
        EXPECT_FALSE(InUse(client));
    for (auto& reader : readers)
        reader->Start();
    // Waits for the end of the streams and not for a byte count, because the connections must also
    // close once they have delivered.
    EXPECT_TRUE(PumpLong([&] {
        return std::all_of(readers.begin(), readers.end(), [](const auto& reader) { return reader->Ended(); });
    }));
    for (int i = 0; i < kClients; ++i) {
        EXPECT_TRUE(readers[size_t(i)]->Whole()) << "client " << i << ": " << readers[size_t(i)]->Read() << " bytes";
        EXPECT_FALSE(readers[size_t(i)]->Broken()) << "client " << i;
    }
    EXPECT_EQ(Outgoing_Total(), 0);
    for (double buffer : buffers)
        FreeBuffer(buffer);
}

// Goes through three phases: sends until the bound has refused each client, a late reader that
// must get exactly what its accepted sends took, and a short time-out that removes the three
// clients that never read.
TEST_F(ServerOutgoingTest, ClientsThatNeverReadAreHeldToTheBoundAndLetGoOnlyAfterTheTimeOut)
{
    g_OutgoingBound = 8 * kMegabyte;
    // Long while the sends run, so that only the bound turns sends away.
    g_OutgoingTimeOut = 600'000'000;
    ASSERT_GE(Serve(kRawServer), 0);
    constexpr int kNeverReading = 3;
    constexpr int kRounds = 8;
    std::vector<double> clients;
    // Makes one client more than kNeverReading: indexes 0 to 2 never read, and index 3 is the late
    // reader, whose empty expectation is replaced before it starts.
    for (int i = 0; i <= kNeverReading; ++i) {
        clients.push_back(Join(kRawServer, Expected()));
        ASSERT_GE(clients.back(), 0);
    }
    std::vector<double> buffers;
    for (int round = 0; round < kRounds; ++round)
        buffers.push_back(PatternBuffer(kMegabyte, uint8_t(21 + round)));
    // The last client reads, late: what it must read is what its sends took.
    Expected late;
    size_t refused = 0;
    std::vector<int> refusedOf(clients.size());
    for (int round = 0; round < kRounds; ++round) {
        // Each round starts with another client, so that every one meets the bound.
        for (size_t turn = 0; turn < clients.size(); ++turn) {
            // Round 0 goes 0, 1, 2, 3 and round 1 goes 1, 2, 3, 0. In a fixed order the first
            // client could take the room that a frame frees and never be refused.
            const size_t i = (size_t(round) + turn) % clients.size();
            const double taken = Send(kRawServer, clients[i], buffers[size_t(round)], kMegabyte);
            EXPECT_LE(Outgoing_Total(), g_OutgoingBound);
            if (taken < 0) {
                EXPECT_EQ(taken, -1);
                ++refused;
                ++refusedOf[i];
            } else {
                EXPECT_EQ(taken, kMegabyte) << "taken whole, or not at all";
                if (i == clients.size() - 1)
                    late.Patterned(uint64_t(kMegabyte), uint8_t(21 + round));
            }
        }
        Pump();
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        EXPECT_GT(refusedOf[i], 0) << "client " << i;
        EXPECT_TRUE(InUse(clients[i])) << "a refused send keeps its client";
    }
    EXPECT_EQ(LogCount("bytes refused, "), refused) << "one line for each";
    EXPECT_EQ(Number(Call("network_send_raw", {Real(clients[0]), Real(buffers[0]), Real(0)})), 0)
        << "an empty send fits";
    EXPECT_TRUE(EventsOf(kNetworkEventDisconnect).empty());

    StreamReader& reader = *readers.back();
    reader.Expect(late);
    reader.Start();
    EXPECT_TRUE(PumpLong([&] { return reader.Read() >= reader.Size() || !reader.Matches(); }));
    EXPECT_TRUE(reader.Whole()) << "a refused send takes nothing: " << reader.Read() << " of " << reader.Size();

    // Shortened only now that the reader has its bytes and nothing waits for it, so the time-out
    // meets just the clients that do not read.
    g_OutgoingTimeOut = 100'000;
    EXPECT_TRUE(PumpLong([&] { return EventsOf(kNetworkEventDisconnect).size() == kNeverReading; }));
    std::vector<int> gone;
    for (const srvtest::NetEvent& event : EventsOf(kNetworkEventDisconnect)) {
        EXPECT_EQ(event.Number("id"), int(server));
        gone.push_back(event.Number("socket"));
    }
    // The disconnects may come in any order. Sorting makes them comparable with the clients in
    // join order, which relies on ids that rise from one Join to the next.
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, std::vector<int>(clients.begin(), clients.end() - 1));
    EXPECT_TRUE(InUse(clients.back())) << "the reader is kept";
    EXPECT_EQ(Outgoing_Total(), 0);
    for (double buffer : buffers)
        FreeBuffer(buffer);
}

// The peer is not reading yet when the 2 MB are sent, so the two sends after them find bytes
// waiting. An empty framed or WebSocket send still puts its header on the wire, and that must
// stand between the 2 MB and the last 100 bytes; an empty raw send adds nothing.
TEST_F(ServerOutgoingTest, EmptySendsKeepTheirPlaceBehindWhatWaits)
{
    for (const Carriage* carriage : {&kRawServer, &kFramedServer, &kWebSocketServer}) {
        SCOPED_TRACE(carriage->rule);
        ASSERT_GE(Serve(*carriage), 0);
        const double buffer = PatternBuffer(2 * kMegabyte, 5);
        const std::vector<Sent> sends = {{buffer, 2 * kMegabyte, 5}, {buffer, 0, 5}, {buffer, 100, 5}};
        const double client = Join(*carriage, WireOf(*carriage, sends));
        ASSERT_GE(client, 0);
        for (const Sent& sent : sends)
            EXPECT_EQ(Send(*carriage, client, sent.buffer, sent.size), carriage->reported(sent.size)) << sent.size;
        StreamReader& reader = *readers.back();
        reader.Start();
        EXPECT_TRUE(PumpLong([&] { return reader.Read() >= reader.Size() || !reader.Matches(); }));
        EXPECT_TRUE(reader.Whole()) << reader.Read() << " of " << reader.Size() << " bytes read";
        Call("network_destroy", {Real(server)});
        FreeBuffer(buffer);
        readers.clear();
        events.clear();
    }
}

// One client reads and one does not when the game ends. The first must get its 4 MB; the second
// accounts for the single log line that the test counts.
TEST_F(ServerOutgoingTest, TheGameEndGivesWhatWaitsAGraceThenDropsIt)
{
    ASSERT_GE(Serve(kRawServer), 0);
    const double buffer = PatternBuffer(4 * kMegabyte, 9);
    const double reading = Join(kRawServer, Expected().Patterned(uint64_t(4 * kMegabyte), 9));
    const double stalled = Join(kRawServer, Expected());
    ASSERT_GE(reading, 0);
    ASSERT_GE(stalled, 0);
    EXPECT_EQ(Send(kRawServer, reading, buffer, 4 * kMegabyte), 4 * kMegabyte);
    EXPECT_EQ(Send(kRawServer, stalled, buffer, 4 * kMegabyte), 4 * kMegabyte);
    readers[0]->Start();
    Network_Shutdown();
    EXPECT_EQ(Outgoing_Total(), 0) << "what still waited is dropped";
    EXPECT_EQ(LogCount("closed at the game's end with bytes for 127.0.0.1 unsent"), 1u) << Log();
    // The game is shut down, so this waits by the clock and does not pump; the reader's own thread
    // takes what the connection still holds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!readers[0]->Ended() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(readers[0]->Whole()) << readers[0]->Read() << " bytes read";
    EXPECT_FALSE(readers[0]->Broken());
    FreeBuffer(buffer);
}

// Two clients have bytes waiting when their peers leave: one the game still has, and one it has
// destroyed that is still draining. Both queues must empty, but only the first client may post a
// disconnect.
TEST_F(ServerOutgoingTest, APeerThatLeavesWithBytesWaitingFreesThemAtOnce)
{
    ASSERT_GE(Serve(kRawServer), 0);
    const double buffer = PatternBuffer(8 * kMegabyte, 6);
    const double kept = Join(kRawServer, Expected());
    const double released = Join(kRawServer, Expected());
    ASSERT_GE(kept, 0);
    ASSERT_GE(released, 0);
    for (double client : {kept, released})
        EXPECT_EQ(Send(kRawServer, client, buffer, 8 * kMegabyte), 8 * kMegabyte);
    Call("network_destroy", {Real(released)});
    EXPECT_GT(Outgoing_Total(), 0);
    for (auto& reader : readers)
        reader->Leave();
    EXPECT_TRUE(PumpLong([&] { return !EventsOf(kNetworkEventDisconnect).empty() && Outgoing_Total() == 0; }));
    ASSERT_EQ(EventsOf(kNetworkEventDisconnect).size(), 1u) << "none for the client the game destroyed";
    EXPECT_EQ(EventsOf(kNetworkEventDisconnect)[0].Number("socket"), int(kept));
    EXPECT_FALSE(InUse(kept));
    FreeBuffer(buffer);
}

}  // namespace
}  // namespace outgoingtest
