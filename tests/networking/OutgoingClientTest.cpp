// What client sockets send: a send never waits on a server that reads late
// and reports every packet taken whole; a server that takes nothing for the
// time-out loses the connection; a destroyed client socket still delivers
// what its sends reported before its connection closes, without a reset.
#include "Files/Networking/Network_Config.h"
#include "tests/networking/OutgoingTestSupport.h"

namespace outgoingtest {
namespace {

// How a client socket of one kind connects and carries a send.
struct ClientKind {
    // Names the kind in the trace of a failed check.
    const char* rule;
    int kind;
    const char* connect;
    const char* builtin;
    // What the peer does when the client connects, before it reads payloads; null where the client
    // expects nothing.
    StreamReader::Greeting greet;
    // The bytes the peer must see ahead of a payload of n bytes.
    std::string (*prefix)(int64_t n);
    // What the send builtin returns when it has taken a payload of n bytes.
    int64_t (*reported)(int64_t n);
    // The peer reads the payloads of a WebSocket client's frames.
    bool frames;
};

// No greeting and no prefix: the stream is the payloads alone.
const ClientKind kRawClient = {"a raw TCP client socket",
                               eSocketType_TCP,
                               "network_connect_raw",
                               "network_send_raw",
                               nullptr,
                               Nothing,
                               Same,
                               false};
// A header goes ahead of each payload, and the builtin counts it in its result, so both prefix and
// reported differ from the raw kind.
const ClientKind kFramedClient = {"a framed TCP client socket",
                                  eSocketType_TCP,
                                  "network_connect",
                                  "network_send_packet",
                                  GreetClient,
                                  FramedPrefix,
                                  WithHeader,
                                  false};
// Frame headers do reach the peer, but its reader takes them off, so the expected stream holds the
// payloads alone and the prefix is empty.
const ClientKind kWebSocketClient = {"a WebSocket client socket",
                                     eSocketType_ws,
                                     "network_connect_raw",
                                     "network_send_raw",
                                     AnswerUpgrade,
                                     Nothing,
                                     Same,
                                     true};

class ClientOutgoingTest : public OutgoingTest {
protected:
    // A client socket of the kind connected to a peer that will read what is
    // expected; its id, or -1.
    double Connect(const ClientKind& client, Expected expected)
    {
        uint16_t listenPort = 0;
        const int listening = nettest::Listener(&listenPort, 4);
        // The reader has to exist before the connect, because its greeting answers the client
        // while the connect builtin is still running. Payloads are read only after a test calls
        // Start, which lets a test fill the connection first.
        readers.push_back(
            std::make_unique<StreamReader>(listening, std::move(expected), true, client.greet, client.frames));
        const double socket = Number(Call("network_create_socket", {Real(client.kind)}));
        const std::string address = client.kind == eSocketType_ws ? "ws://127.0.0.1:" + std::to_string(listenPort) + "/"
                                                                  : std::string("127.0.0.1");
        // A WebSocket client finds the port in its address text, so the port argument is 0; the
        // TCP kinds take it from the argument.
        const double toPort = client.kind == eSocketType_ws ? 0 : listenPort;
        if (Number(Call(client.connect, {Real(socket), dstest::Str(address.c_str()), Real(toPort)})) != 0)
            return -1;
        return socket;
    }

    double SendOf(const ClientKind& client, double socket, double buffer, int64_t n)
    {
        return Number(Call(client.builtin, {Real(socket), Real(buffer), Real(double(n))}));
    }
};

// Eight sends of a megabyte are more than the connection takes while nobody reads, so part of them
// has to wait in the engine.
constexpr int kSends = 8;

TEST_F(ClientOutgoingTest, EverySendToAServerThatReadsLateIsTakenWholeAndArrives)
{
    for (const ClientKind* client : {&kRawClient, &kFramedClient, &kWebSocketClient}) {
        SCOPED_TRACE(client->rule);
        std::vector<double> buffers;
        Expected expected;
        for (int i = 0; i < kSends; ++i) {
            // Each buffer starts its pattern at its own value, 40 to 47, so a packet that is lost,
            // repeated or out of order does not match.
            buffers.push_back(PatternBuffer(kMegabyte, uint8_t(40 + i)));
            expected.Literal(client->prefix(kMegabyte)).Patterned(uint64_t(kMegabyte), uint8_t(40 + i));
        }
        const double socket = Connect(*client, expected);
        ASSERT_GE(socket, 0) << Log();
        for (int i = 0; i < kSends; ++i)
            EXPECT_EQ(SendOf(*client, socket, buffers[size_t(i)], kMegabyte), client->reported(kMegabyte)) << i;
        // Checked before the reader starts: the sends have reported everything as taken, yet part
        // of it is still in the engine.
        EXPECT_GT(Outgoing_Total(), 0) << "more than the connection held waits";
        StreamReader& reader = *readers.back();
        reader.Start();
        // Ends on the first mismatch as well, so a wrong byte fails at once instead of after the
        // whole wait.
        EXPECT_TRUE(PumpLong([&] { return reader.Read() >= reader.Size() || !reader.Matches(); }));
        EXPECT_TRUE(reader.Whole()) << reader.Read() << " of " << reader.Size() << " bytes read";
        EXPECT_EQ(Outgoing_Total(), 0);
        Call("network_destroy", {Real(socket)});
        for (double buffer : buffers)
            FreeBuffer(buffer);
        readers.clear();
    }
}

// The time-out is first far too long to run out, which shows that waiting bytes alone do not end
// the connection. It is then cut short, and the loss must follow.
TEST_F(ClientOutgoingTest, AServerThatNeverReadsLosesTheConnectionAfterTheTimeOut)
{
    for (const ClientKind* client : {&kRawClient, &kWebSocketClient}) {
        SCOPED_TRACE(client->rule);
        // Set anew for each kind, since the pass before left it short.
        g_OutgoingTimeOut = 600'000'000;
        const double buffer = PatternBuffer(kMegabyte, 2);
        const double socket = Connect(*client, Expected());
        ASSERT_GE(socket, 0) << Log();
        for (int i = 0; i < kSends; ++i)
            EXPECT_EQ(SendOf(*client, socket, buffer, kMegabyte), client->reported(kMegabyte)) << i;
        const std::string lost = "Socket(" + std::to_string(int(socket)) + ") - Lost connection to 127.0.0.1\n";
        // The log keeps growing over the kinds and an id can come back, so the test compares
        // counts instead of looking for the line.
        const size_t before = LogCount(lost);
        Pump();
        EXPECT_EQ(LogCount(lost), before) << "not before the time-out";
        // The new value counts for bytes that are already waiting, not just for later sends.
        g_OutgoingTimeOut = 100'000;
        EXPECT_TRUE(PumpLong([&] { return LogCount(lost) > before; })) << Log();
        // Lost once and reported once, with the waiting bytes dropped.
        EXPECT_EQ(LogCount(lost), before + 1);
        EXPECT_EQ(Outgoing_Total(), 0);
        EXPECT_EQ(SendOf(*client, socket, buffer, 100), -1);
        // Losing the connection does not free the slot: sends on it fail with -1 until the game
        // destroys the socket.
        EXPECT_TRUE(InUse(socket)) << "the game destroys it";
        Call("network_destroy", {Real(socket)});
        FreeBuffer(buffer);
        readers.clear();
    }
}

TEST_F(ClientOutgoingTest, ADestroyedClientSocketDeliversWhatItsSendsReportedThenEnds)
{
    for (const ClientKind* client : {&kRawClient, &kFramedClient, &kWebSocketClient}) {
        // A server that sent bytes the game never read: a close with them unread would reset the connection.
        for (const bool talks : {false, true}) {
            SCOPED_TRACE(client->rule);
            SCOPED_TRACE(talks ? "a server whose bytes were never read" : "a silent server");
            // One send of ten megabytes, so a large part is still waiting when the socket is
            // destroyed.
            const double buffer = PatternBuffer(10 * kMegabyte, 4);
            const double socket = Connect(
                *client, Expected().Literal(client->prefix(10 * kMegabyte)).Patterned(uint64_t(10 * kMegabyte), 4));
            ASSERT_GE(socket, 0) << Log();
            StreamReader& reader = *readers.back();
            if (talks)
                reader.Say(client->frames ? FrameHeader(6) + "unread" : "unread");
            EXPECT_EQ(SendOf(*client, socket, buffer, 10 * kMegabyte), client->reported(10 * kMegabyte));
            EXPECT_GT(Outgoing_Total(), 0);
            Call("network_destroy", {Real(socket)});
            // The id is free at once, although the bytes it reported are still on their way.
            EXPECT_FALSE(InUse(socket));
            // Reading starts after the destroy, so the waiting bytes have to be delivered without
            // the socket that sent them.
            reader.Start();
            EXPECT_TRUE(PumpLong([&] { return reader.Ended(); }));
            EXPECT_TRUE(reader.Whole()) << reader.Read() << " of " << reader.Size() << " bytes read";
            EXPECT_FALSE(reader.Broken()) << "the end of the stream, not a reset";
            // A reset could still follow the end of the stream, so the engine gets another 100
            // milliseconds before the reader's connection is asked for an error.
            PumpFor(std::chrono::milliseconds(100));
            EXPECT_EQ(reader.PendingError(), 0) << "the connection was reset after its end";
            EXPECT_EQ(Outgoing_Total(), 0);
            FreeBuffer(buffer);
            readers.clear();
        }
    }
}

TEST_F(ClientOutgoingTest, AServerThatLeavesWithBytesWaitingLosesTheConnection)
{
    for (const ClientKind* client : {&kRawClient, &kWebSocketClient}) {
        SCOPED_TRACE(client->rule);
        const double buffer = PatternBuffer(8 * kMegabyte, 8);
        const double socket = Connect(*client, Expected());
        ASSERT_GE(socket, 0) << Log();
        EXPECT_EQ(SendOf(*client, socket, buffer, 8 * kMegabyte), client->reported(8 * kMegabyte));
        EXPECT_GT(Outgoing_Total(), 0);
        const std::string lost = "Socket(" + std::to_string(int(socket)) + ") - Lost connection to 127.0.0.1\n";
        const size_t before = LogCount(lost);
        // The peer goes while most of the send is still waiting. The engine has to notice this by
        // itself, as the game makes no further call before the wait below.
        readers.back()->Leave();
        // Waits for both signs of the loss: the log line and the waiting bytes being dropped.
        EXPECT_TRUE(PumpLong([&] { return LogCount(lost) > before && Outgoing_Total() == 0; })) << Log();
        EXPECT_EQ(SendOf(*client, socket, buffer, 100), -1);
        Call("network_destroy", {Real(socket)});
        FreeBuffer(buffer);
        readers.clear();
    }
}

// A listener whose one place is taken: a connect to it waits, its SYN
// unanswered, until the place is given back or the listener goes.
int FullListener(int* port, int* filler)
{
    uint16_t bound = 0;
    // A backlog of 0 still leaves room for one finished connection, and the filler takes it. The
    // caller has to close both descriptors.
    const int listening = nettest::Listener(&bound, 0);
    *port = bound;
    *filler = nettest::ConnectTo(bound);
    return listening;
}

TEST_F(ClientOutgoingTest, ASendWhileTheConnectIsUnderWayWaitsForItsResult)
{
    enum class Listener { TakesLate, GoesLate, None };
    struct Case {
        const char* rule;
        Listener listener;
    };
    const Case cases[] = {
        {"a connect taken late", Listener::TakesLate},
        {"a connect refused late", Listener::GoesLate},
        {"a connect refused at once", Listener::None},
    };
    const int32_t connectTimeOut = g_network_connect_timeout;
    // An unanswered SYN is sent again only after a second or more, so the time-out must outlast
    // such retries; otherwise the late cases would end as timed out.
    g_network_connect_timeout = 20000;
    const double buffer = PatternBuffer(1000, 5);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.rule);
        // Without a listener this free port refuses the connect at once; the other two cases
        // replace it with the full listener's port.
        int listenPort = srvtest::FreePort();
        int filler = -1;
        const int listening = test.listener == Listener::None ? -1 : FullListener(&listenPort, &filler);
        const double socket = Number(Call("network_create_socket", {Real(eSocketType_TCP)}));
        ASSERT_EQ(Number(Call("network_connect_raw_async", {Real(socket), dstest::Str("127.0.0.1"), Real(listenPort)})),
                  socket);
        // The send is taken whole in all three cases, since the outcome of the connect is not
        // known yet.
        EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(buffer), Real(1000)})), 1000);
        if (listening >= 0) {
            Pump();
            // Accepts the filler's connection and drops it, which gives the one place back. The
            // engine's connect can then get in at its next try.
            close(accept(listening, nullptr, nullptr));
            close(filler);
        }
        if (test.listener == Listener::TakesLate) {
            // The reader takes over the same listener, so the waiting connect lands there and must
            // bring the 1000 bytes sent earlier.
            readers.push_back(std::make_unique<StreamReader>(listening, Expected().Patterned(1000, 5), true));
            readers.back()->Start();
        } else if (listening >= 0) {
            // With the listener gone, the next try is refused instead of left unanswered.
            close(listening);
        }
        ASSERT_TRUE(PumpLong([&] { return !EventsOf(kNetworkEventConnectResult).empty(); }));
        const bool taken = test.listener == Listener::TakesLate;
        // A refused connect tells the game through this event, with succeeded 0, and not through
        // the result of the earlier send.
        EXPECT_EQ(EventsOf(kNetworkEventConnectResult)[0].Number("succeeded"), taken ? 1 : 0);
        if (taken) {
            EXPECT_TRUE(PumpLong([&] { return readers.back()->Read() >= 1000 || !readers.back()->Matches(); }));
            EXPECT_TRUE(readers.back()->Whole());
        }
        // A connect that failed was never a connection, so its waiting bytes go without a message
        // about a lost one.
        EXPECT_EQ(LogCount("Lost connection"), 0u) << Log();
        EXPECT_EQ(LogCount("timed out"), 0u) << Log();
        Call("network_destroy", {Real(socket)});
        EXPECT_EQ(Outgoing_Total(), 0);
        readers.clear();
        // Old results would end the next case's wait at once, so the events are cleared along with
        // the readers.
        events.clear();
    }
    FreeBuffer(buffer);
    g_network_connect_timeout = connectTimeOut;
}

}  // namespace
}  // namespace outgoingtest
