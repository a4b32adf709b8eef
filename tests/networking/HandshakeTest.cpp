// The client's side of the connect handshake against a test server that
// speaks the server's side, well or badly.
#include "tests/networking/NetworkTestSupport.h"

namespace {

using namespace nettest;

// Three words of four bytes: word C, word D and the size. The size is a parameter so that a test
// can send a wrong one; the client accepts 12, the record's own length.
Bytes Confirmation(uint32_t size)
{
    Bytes bytes(12);
    WriteWord(bytes.data(), kHandshakeWordC);
    WriteWord(bytes.data() + 4, kHandshakeWordD);
    WriteWord(bytes.data() + 8, size);
    return bytes;
}

// The greeting the client accepts. It is const, so a test that needs a bad one changes a copy.
const Bytes kGreeting(kHandshakeGreeting, kHandshakeGreeting + kHandshakeGreetingSize);

// Accepts one connection, sends the greeting, reads the answer, then sends
// the confirmation; an empty record is not sent. Keeps the connection until
// the test ends.
class HandshakeServer {
public:
    // The listener is opened before the thread starts, so port is set and a connect can already
    // queue when the constructor returns. The thread holds its own copies of both records, because
    // the arguments may be gone before it uses them.
    HandshakeServer(Bytes greeting, Bytes confirmation)
    {
        listening = Listener(&port);
        thread = std::thread([this, greeting, confirmation] {
            // The wait has an end so that the destructor's join returns even when no client
            // connects; connection then stays -1.
            pollfd entry{listening, POLLIN, 0};
            if (poll(&entry, 1, 5000) != 1)
                return;
            connection = accept(listening, nullptr, nullptr);
            // With no greeting the connection stays open and silent, so the client runs into its
            // time-out instead of seeing the stream end.
            if (greeting.empty())
                return;
            SendAll(connection, greeting);
            Bytes got;
            // The answer can arrive in pieces, so each pass asks for what is still missing. An
            // empty piece (end of stream, an error or two silent seconds) gives up and leaves
            // answer empty.
            while (got.size() < size_t(kHandshakeAnswerSize)) {
                const Bytes more = ReceiveSome(connection, size_t(kHandshakeAnswerSize) - got.size());
                if (more.empty())
                    return;
                got.insert(got.end(), more.begin(), more.end());
            }
            // Stored before the confirmation goes out: a test reads answer after a successful
            // Connect, which cannot return before that confirmation has arrived.
            answer = got;
            if (!confirmation.empty())
                SendAll(connection, confirmation);
        });
    }
    ~HandshakeServer()
    {
        // The thread uses both descriptors, so they are closed after it has ended.
        thread.join();
        close(listening);
        if (connection >= 0)
            close(connection);
    }

    uint16_t port = 0;
    Bytes answer;

private:
    int listening = -1;
    int connection = -1;
    std::thread thread;
};

class HandshakeTest : public NetworkTest { };

TEST_F(HandshakeTest, FramedConnectCompletesTheHandshake)
{
    HandshakeServer server(kGreeting, Confirmation(12));
    vxSocket* socket = NewSocket(eSocketType_TCP);
    EXPECT_EQ(socket->Connect("127.0.0.1", server.port, true), 0);
    EXPECT_TRUE(log.Has("Socket(0): Handshake step 1 completed.\n"));
    EXPECT_TRUE(log.Has("Socket(0): Handshake completed.\n"));
    EXPECT_TRUE(log.Has("Socket(0): Synchronous connection completed\n"));
    EXPECT_NE(socket->handle, host::kInvalidSocket);
    socket->Close();
    // Stops the test on a short answer, since the reads below go up to byte 15.
    ASSERT_EQ(server.answer.size(), 16u);
    EXPECT_EQ(ReadWord(server.answer.data()), kHandshakeWordA);
    EXPECT_EQ(ReadWord(server.answer.data() + 4), kHandshakeWordB);
    // The third word is the answer's own length: four words of four bytes make 16.
    EXPECT_EQ(ReadWord(server.answer.data() + 8), 16u);
    EXPECT_EQ(ReadWord(server.answer.data() + 12), 0u);
}

TEST_F(HandshakeTest, BadRecordsFailTheConnect)
{
    struct BadCase {
        const char* rule;
        Bytes greeting;
        Bytes confirmation;
        const char* line;
    };
    Bytes wrongGreeting = kGreeting;
    // The length stays right, so it is the comparison of the bytes that has to fail.
    wrongGreeting[3] = 'd';
    const std::vector<BadCase> cases = {
        {"a wrong greeting", wrongGreeting, {}, "Socket(0): Handshake step 1 failed (format mismatch).\n"},
        {"a size word other than 12", kGreeting, Confirmation(13),
         "Socket(0): Handshake step 2 failed (format mismatch).\n"},
    };
    for (const BadCase& test : cases) {
        SCOPED_TRACE(test.rule);
        log.Clear();
        HandshakeServer server(test.greeting, test.confirmation);
        vxSocket* socket = NewSocket(eSocketType_TCP);
        EXPECT_EQ(socket->Connect("127.0.0.1", server.port, true), -1);
        EXPECT_TRUE(log.Has(test.line)) << log.Text();
        EXPECT_EQ(socket->handle, host::kInvalidSocket);
        // Gives slot 0 back: the next case's line again names Socket(0).
        FreeSocketByPointer(socket);
    }
}

TEST_F(HandshakeTest, EachStepTimesOut)
{
    struct TimeoutCase {
        const char* rule;
        Bytes greeting;
        const char* line;
    };
    // The first server stays silent from the start. The second greets and reads the answer but
    // holds back the confirmation, so the client gets as far as step 2.
    const std::vector<TimeoutCase> cases = {
        {"no greeting", {}, "Socket(0): Handshake step 1 timed out"},
        {"no confirmation", kGreeting, "Socket(0): Handshake step 2 timed out"},
    };
    // Long enough for the greeting to arrive on a busy machine.
    g_network_connect_timeout = 500;
    // The shortened time-out holds for both cases; the fixture's TearDown puts the default back.
    for (const TimeoutCase& test : cases) {
        SCOPED_TRACE(test.rule);
        log.Clear();
        HandshakeServer server(test.greeting, {});
        vxSocket* socket = NewSocket(eSocketType_TCP);
        EXPECT_EQ(socket->Connect("127.0.0.1", server.port, true), -1);
        EXPECT_TRUE(log.Has(test.line)) << log.Text();
        FreeSocketByPointer(socket);
    }
}

TEST_F(HandshakeTest, AsynchronousFramedConnectPostsItsResultAfterTheHandshake)
{
    HandshakeServer server(kGreeting, Confirmation(12));
    int32_t id = -1;
    vxSocket* socket = NewSocket(eSocketType_TCP, &id);
    g_network_async_connect = true;
    ASSERT_EQ(socket->Connect("127.0.0.1", server.port, true), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Network_Update moves the connect on and RunEvents hands what was posted to the listener,
    // which fills events. After five seconds without an event the loop ends and the size check
    // fails.
    while (events.empty() && std::chrono::steady_clock::now() < deadline) {
        Network_Update();
        RunEvents();
    }
    ASSERT_EQ(events.size(), 1u);
    // Type 4 is the event of a connect's result.
    EXPECT_EQ(events[0].at("type"), "4");
    EXPECT_EQ(events[0].at("succeeded"), "1");
}

}  // namespace
