// Peers that open connections and never finish their handshake or upgrade
// cannot keep real clients out: clients take no place until they finish, the
// first to finish taking a free place and those after every place was taken
// refused. While the servers hold their most unfinished clients, a
// connection waiting to be accepted takes the room of the oldest one once
// that one has had its handshake window, as it does when the socket table
// or the descriptors run out first. Clients refused, and clients given up, are
// logged at most once a second, the rest counted.
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Socket/UnfinishedPool.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "tests/networking/HandshakePeerSupport.h"
#include "tests/networking/PlainPeerSupport.h"
#include "tests/networking/ServerTestSupport.h"

namespace slowhandshaketest {
namespace {

using dstest::Real;
using Clock = std::chrono::steady_clock;

constexpr int kPlaces = 20;
constexpr int kCrowdBound = 20;
constexpr int kCrowd = 50;
constexpr int kRealClients = 5;

// Peers that connect and send all but the last byte of their handshake, a
// byte a step, and come back whenever the server ends their connection;
// they count the ends that came with the server's refusal and those that did not.
class Crowd {
public:
    Crowd(int port, std::string handshake) : m_port(port), m_handshake(std::move(handshake))
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~Crowd() { Stop(); }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    // No more connections; the ends of those open are still counted.
    void StopComing() { m_coming = false; }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int Refused() const { return m_refused; }
    int GivenUp() const { return m_givenUp; }

private:
    struct Member {
        int fd = -1;
        size_t sent = 0;
        std::string got;
        Clock::time_point next;
    };

    void Run()
    {
        std::vector<Member> members(kCrowd);
        while (!m_stop) {
            const Clock::time_point now = Clock::now();
            for (Member& member : members)
                Tend(&member, now);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (const Member& member : members) {
            if (member.fd >= 0)
                close(member.fd);
        }
    }

    void Tend(Member* member, Clock::time_point now)
    {
        if (member->fd < 0) {
            if (m_coming)
                member->fd = plainpeer::Connect(m_port);
            member->next = now;
            return;
        }
        const plainpeer::Input input = plainpeer::ReadNow(member->fd, &member->got);
        if (input == plainpeer::Input::End || input == plainpeer::Input::Reset) {
            ++(member->got.find("LX:BYE") == std::string::npos ? m_givenUp : m_refused);
            close(member->fd);
            *member = Member{};
            return;
        }
        if (now < member->next || member->sent + 1 >= m_handshake.size())
            return;
        send(member->fd, m_handshake.data() + member->sent, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        ++member->sent;
        member->next = now + std::chrono::milliseconds(40);
    }

    int m_port;
    std::string m_handshake;
    std::thread m_thread;
    std::atomic<bool> m_coming{true};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_refused{0};
    std::atomic<int> m_givenUp{0};
};

using handshakepeer::FramedAnswer;
using handshakepeer::FramedConfirmation;
using handshakepeer::FramedGreeting;
using handshakepeer::FramedHandshake;
using handshakepeer::ReadBy;
using handshakepeer::Upgrade;

bool FramedUpgrade(int fd, Clock::time_point until)
{
    if (!Upgrade(fd, until))
        return false;
    const std::string greeting = plainpeer::Frame(2, FramedGreeting(), false);
    if (ReadBy(fd, greeting.size(), until) != greeting ||
        !plainpeer::SendAll(fd, plainpeer::Frame(2, FramedAnswer(), true)))
        return false;
    const std::string confirmation = plainpeer::Frame(2, FramedConfirmation(), false);
    return ReadBy(fd, confirmation.size(), until) == confirmation;
}

struct ServerCase {
    const char* name;
    int kind;
    bool raw;
    // What the crowd sends all of but the last byte.
    std::string slow;
    std::function<bool(int fd, Clock::time_point until)> handshake;
};

class SlowHandshakeTest : public srvtest::NetworkTest {
protected:
    void SetUp() override
    {
        srvtest::NetworkTest::SetUp();
        getrlimit(RLIMIT_NOFILE, &descriptors);
    }

    void TearDown() override
    {
        setrlimit(RLIMIT_NOFILE, &descriptors);
        srvtest::NetworkTest::TearDown();
        g_HandshakeWindow = kHandshakeWindow;
        g_UnfinishedMost = kUnfinishedMost;
    }

    double Serve(const ServerCase& test, int places)
    {
        port = srvtest::FreePort();
        return Number(Call(test.raw ? "network_create_server_raw" : "network_create_server",
                           {Real(test.kind), Real(port), Real(places)}));
    }

    // The clients the log tells of: its lines that hold the text, and the counts of its lines "Server(N): COUNT
    // more clients " followed by what.
    int Logged(const std::string& line, const std::string& what) const
    {
        const std::string log = Log();
        int total = LinesOf(line);
        const std::regex count("Server\\(\\d+\\): (\\d+) more clients " + what);
        for (auto it = std::sregex_iterator(log.begin(), log.end(), count); it != std::sregex_iterator(); ++it)
            total += std::stoi((*it)[1]);
        return total;
    }

    int port = 0;
    // The process's limit of descriptors as the test found it.
    rlimit descriptors{};
};

TEST_F(SlowHandshakeTest, RealClientsGetInPastPeersThatNeverFinish)
{
    g_HandshakeWindow = 300'000;
    g_UnfinishedMost = kCrowdBound;
    const ServerCase cases[] = {
        {"a framed TCP server", eSocketType_TCP, false, FramedAnswer(), FramedHandshake},
        {"a raw WebSocket server", eSocketType_ws, true, plainpeer::UpgradeRequest(), Upgrade},
        {"a framed WebSocket server", eSocketType_ws, false, plainpeer::UpgradeRequest(), FramedUpgrade},
    };
    for (const ServerCase& test : cases) {
        SCOPED_TRACE(test.name);
        const Clock::time_point start = Clock::now();
        const double server = Serve(test, kPlaces);
        ASSERT_GE(server, 0);
        const vxServer* listening = g_SocketSlots[int(server)].server;
        Crowd crowd(port, test.slow);
        ASSERT_TRUE(PumpUntil([&] { return listening->clientCount == kCrowdBound; }, std::chrono::milliseconds(10000)));
        std::atomic<int> done{0}, inside{0};
        std::vector<int> fds(kRealClients, -1);
        std::vector<std::thread> clients;
        for (int i = 0; i < kRealClients; ++i) {
            clients.emplace_back([&, i] {
                fds[size_t(i)] = plainpeer::Connect(port);
                if (fds[size_t(i)] >= 0 && test.handshake(fds[size_t(i)], Clock::now() + std::chrono::seconds(30)))
                    ++inside;
                ++done;
            });
        }
        PumpUntil([&] { return done == kRealClients; }, std::chrono::milliseconds(40000));
        for (std::thread& client : clients)
            client.join();
        EXPECT_EQ(inside, kRealClients);
        PumpUntil([&] { return int(EventsOf(kNetworkEventConnect).size()) >= kRealClients; });
        // The crowd leaves; what the server ends meanwhile is still counted by both.
        crowd.StopComing();
        PumpFor(std::chrono::milliseconds(600));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        crowd.Stop();
        EXPECT_EQ(int(EventsOf(kNetworkEventConnect).size()), kRealClients);
        EXPECT_GT(crowd.GivenUp(), 0);
        Call("network_destroy", {Real(server)});
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_EQ(Logged(") given up: ", "given up"), crowd.GivenUp()) << Log();
        EXPECT_EQ(Logged("Client Refused: ", "refused"), crowd.Refused()) << Log();
        EXPECT_LE(LinesOf(") given up: "), int(seconds) + 1);
        for (int fd : fds)
            close(fd);
        events.clear();
        consoles.debug.Clear();
    }
}

TEST_F(SlowHandshakeTest, RefusalsAreLoggedAtMostOnceASecondAndAllCounted)
{
    constexpr int kRefused = 200;
    const ServerCase framed = {"a framed TCP server", eSocketType_TCP, false, FramedAnswer(), FramedHandshake};
    const Clock::time_point start = Clock::now();
    const double server = Serve(framed, 2);
    ASSERT_GE(server, 0);
    std::vector<int> members;
    std::atomic<int> refused{0}, done{0};
    std::thread peers([&] {
        for (int i = 0; i < 2; ++i) {
            members.push_back(plainpeer::Connect(port));
            FramedHandshake(members.back(), Clock::now() + std::chrono::seconds(10));
        }
        for (int i = 0; i < kRefused; ++i) {
            const plainpeer::Owned newcomer(plainpeer::Connect(port));
            refused += ReadBy(newcomer.fd, kHandshakeRefusalSize, Clock::now() + std::chrono::seconds(10)) == "LX:BYE";
        }
        ++done;
    });
    PumpUntil([&] { return done == 1; }, std::chrono::milliseconds(60000));
    peers.join();
    EXPECT_EQ(refused, kRefused);
    EXPECT_EQ(int(EventsOf(kNetworkEventConnect).size()), 2);
    Call("network_destroy", {Real(server)});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(Logged("Client Refused: ", "refused"), kRefused) << Log();
    EXPECT_LE(LinesOf("Client Refused: "), int(seconds) + 1) << Log();
    for (int fd : members)
        close(fd);
}

// Descriptors open in the process now.
int OpenDescriptors()
{
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

// A TCP socket on no connection yet, so that it needs no descriptor when it connects.
int StreamSocket()
{
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool ConnectTo(int fd, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

TEST_F(SlowHandshakeTest, ARealClientGetsInWhenSlotsOrDescriptorsRunOutBeforeTheUnfinishedBound)
{
    constexpr int kRoom = 4;
    constexpr int kSilent = 8;
    g_HandshakeWindow = 100'000;
    for (const bool slots : {false, true}) {
        SCOPED_TRACE(slots ? "the socket table runs out" : "the descriptors run out");
        const ServerCase framed = {"a framed TCP server", eSocketType_TCP, false, FramedAnswer(), FramedHandshake};
        const double server = Serve(framed, 8);
        ASSERT_GE(server, 0);
        // Slots the game holds: all but kRoom.
        std::vector<int32_t> held;
        for (int32_t slot; slots && (slot = Socket_AllocSlot()) >= 0;)
            held.push_back(slot);
        for (int i = 0; slots && i < kRoom; ++i) {
            FreeSocket(held.back());
            held.pop_back();
        }
        std::vector<std::unique_ptr<plainpeer::Owned>> silent;
        for (int i = 0; i < kSilent; ++i)
            silent.push_back(std::make_unique<plainpeer::Owned>(StreamSocket()));
        const plainpeer::Owned real(StreamSocket());
        if (!slots) {
            rlimit lowered = descriptors;
            lowered.rlim_cur = rlim_t(OpenDescriptors() + kRoom);
            ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        }
        for (const auto& peer : silent)
            ASSERT_TRUE(ConnectTo(peer->fd, port));
        PumpFor(std::chrono::milliseconds(150));
        ASSERT_TRUE(ConnectTo(real.fd, port));
        std::atomic<bool> done{false}, inside{false};
        std::thread client([&] {
            inside = FramedHandshake(real.fd, Clock::now() + std::chrono::seconds(5));
            done = true;
        });
        PumpUntil([&] { return done.load(); }, std::chrono::milliseconds(6000));
        client.join();
        EXPECT_TRUE(inside);
        setrlimit(RLIMIT_NOFILE, &descriptors);
        for (int32_t slot : held)
            FreeSocket(slot);
        Call("network_destroy", {Real(server)});
        events.clear();
        consoles.debug.Clear();
    }
}

// A client's side of a server's handshake or upgrade: every step but the
// last, then the last and the first bytes of the server's answer to it.
struct PlaceCase {
    const char* name;
    int kind;
    bool raw;
    std::function<bool(int fd, Clock::time_point until)> allButLast;
    std::string last;
    std::string welcome;
    std::string refusal;
};

TEST_F(SlowHandshakeTest, TheFirstToFinishTakesAFreePlaceAndThoseAfterItAreRefused)
{
    const std::string refusal(kHandshakeRefusal, kHandshakeRefusalSize);
    const PlaceCase cases[] = {
        {"a framed TCP server", eSocketType_TCP, false,
         [](int fd, Clock::time_point until) { return ReadBy(fd, kHandshakeGreetingSize, until) == FramedGreeting(); },
         FramedAnswer(), FramedConfirmation(), refusal},
        {"a framed WebSocket server", eSocketType_ws, false,
         [](int fd, Clock::time_point until) {
             const std::string greeting = plainpeer::Frame(2, FramedGreeting(), false);
             return Upgrade(fd, until) && ReadBy(fd, greeting.size(), until) == greeting;
         },
         plainpeer::Frame(2, FramedAnswer(), true), plainpeer::Frame(2, FramedConfirmation(), false),
         plainpeer::Frame(2, refusal, false)},
        {"a raw WebSocket server", eSocketType_ws, true, [](int, Clock::time_point) { return true; },
         plainpeer::UpgradeRequest(), "HTTP/1.1 101", refusal},
    };
    // Runs the client's step on a thread of its own while frames go on.
    auto step = [this](const std::function<void()>& run) {
        std::atomic<bool> done{false};
        std::thread client([&] {
            run();
            done = true;
        });
        PumpUntil([&] { return done.load(); });
        client.join();
        PumpFor(std::chrono::milliseconds(20));
    };
    for (const PlaceCase& test : cases) {
        SCOPED_TRACE(test.name);
        port = srvtest::FreePort();
        const double server = Number(Call(test.raw ? "network_create_server_raw" : "network_create_server",
                                          {Real(test.kind), Real(port), Real(1)}));
        ASSERT_GE(server, 0);
        std::vector<std::unique_ptr<plainpeer::Owned>> silent;
        for (int i = 0; i < 3; ++i)
            silent.push_back(std::make_unique<plainpeer::Owned>(plainpeer::Connect(port)));
        const plainpeer::Owned first(plainpeer::Connect(port));
        const plainpeer::Owned second(plainpeer::Connect(port));
        // Both are as far as their last step, well within the handshake window, while the silent peers hold no place.
        const Clock::time_point until = Clock::now() + std::chrono::seconds(2);
        bool ready = false;
        step([&] { ready = test.allButLast(first.fd, until) && test.allButLast(second.fd, until); });
        ASSERT_TRUE(ready);
        std::string welcome, refused;
        step([&] {
            plainpeer::SendAll(first.fd, test.last);
            welcome = ReadBy(first.fd, test.welcome.size(), until);
        });
        step([&] {
            plainpeer::SendAll(second.fd, test.last);
            refused = ReadBy(second.fd, 64, until);
        });
        EXPECT_EQ(welcome, test.welcome);
        EXPECT_EQ(refused, test.refusal);
        EXPECT_EQ(EventsOf(kNetworkEventConnect).size(), 1u);
        EXPECT_EQ(LinesOf("Client Refused: "), 1) << Log();
        Call("network_destroy", {Real(server)});
        events.clear();
        consoles.debug.Clear();
    }
}

}  // namespace
}  // namespace slowhandshaketest
