// Peers that send a burst and end their stream in the same breath (a
// half-close, a close, a WebSocket Close), while a newcomer connects to a
// second server that the update polls after the first. The game answers
// every packet, and in one case lets each peer go after its last one: every
// packet reaches it, a peer that half-closed reads every answer and then
// the end, and nothing meant for a peer that went (an answer, a send, a
// destroy) reaches the newcomer: a peer's id is taken again only once the
// game has seen its events.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "tests/networking/HandshakePeerSupport.h"
#include "tests/networking/PlainPeerSupport.h"
#include "tests/networking/ServerTestSupport.h"

namespace endedburst {
namespace {

using dstest::Real;
using handshakepeer::Clock;

struct Server {
    const char* name;
    int32_t kind;
    bool raw;
    int peers;
    int packets;
};

// 1,024 / 20 = 51: the peers' bursts fill one update's share between them.
const Server kFramed = {"a framed TCP server, 20 peers of 51 packets", eSocketType_TCP, false, 20, 51};
const Server kWebSocket = {"a raw WebSocket server, 20 peers of 51 messages", eSocketType_ws, true, 20, 51};
const Server kRaw = {"a raw TCP server, 600 peers of one 12-byte request", eSocketType_TCP, true, 600, 1};

enum class Ending { HalfClose, Close, CloseFrame };

struct EndCase {
    const Server* server;
    Ending ending;
    // The game destroys each client once its last packet came.
    bool destroys;
};

// Packet j of peer i: 12 bytes that name both.
std::string Payload(int peer, int packet)
{
    char text[16];
    std::snprintf(text, sizeof text, "r%05d-%05d", peer % 100000, packet % 100000);
    return std::string(text, 12);
}

int PacketOf(const std::string& payload)
{
    return payload.size() == 12 ? std::atoi(payload.c_str() + 7) : -1;
}

// The peer's packets as its connection carries them: masked frames from
// the peer, bare ones back from the game, on a WebSocket server.
std::string Carried(const Server& server, int peer, bool fromPeer)
{
    std::string bytes;
    for (int j = 0; j < server.packets; ++j) {
        const std::string payload = Payload(peer, j);
        if (server.kind == eSocketType_ws)
            bytes += plainpeer::Frame(2, payload, fromPeer);
        else
            bytes += server.raw ? payload : plainpeer::Packet(payload);
    }
    return bytes;
}

// What the peer sends: its packets, and a Close when it ends so.
std::string Burst(const Server& server, int peer, Ending ending)
{
    const std::string close = ending == Ending::CloseFrame ? plainpeer::Frame(8, std::string("\x03\xE8", 2), true) : "";
    return Carried(server, peer, true) + close;
}

// A peer's side of the server's handshake or upgrade, done at once: true once it is through.
bool Join(int fd, const Server& server)
{
    const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    if (server.kind == eSocketType_ws)
        return handshakepeer::Upgrade(fd, until);
    return server.raw || handshakepeer::FramedHandshake(fd, until);
}

int LocalPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

struct BurstPeer {
    int fd = -1;
    // The client's id, from its connect event.
    int id = -1;
    std::string got;
    bool ended = false;
    bool broken = false;
};

class EndedBurstTest : public srvtest::NetworkTest {
protected:
    void SetUp() override
    {
        srvtest::NetworkTest::SetUp();
        getrlimit(RLIMIT_NOFILE, &saved);
    }

    void TearDown() override
    {
        ClosePeers();
        srvtest::NetworkTest::TearDown();
        setrlimit(RLIMIT_NOFILE, &saved);
    }

    // Room in the soft limit for the peers' descriptors and the engine's ends of them.
    void MakeRoom(int count)
    {
        rlimit raised = saved;
        raised.rlim_cur = std::max<rlim_t>(saved.rlim_cur, std::min<rlim_t>(saved.rlim_max, rlim_t(2 * count + 256)));
        setrlimit(RLIMIT_NOFILE, &raised);
    }

    double Serve(int32_t kind, bool raw, int* port)
    {
        *port = srvtest::FreePort();
        return Number(Call(raw ? "network_create_server_raw" : "network_create_server",
                           {Real(kind), Real(*port), Real(kServerMaxClients)}));
    }

    // The peers, connected and through their handshake, each knowing its id.
    void JoinPeers(const Server& server, int port, double serverId)
    {
        peers.assign(size_t(server.peers), BurstPeer{});
        std::atomic<bool> done{false}, joined{true};
        std::thread joiner([&] {
            for (BurstPeer& peer : peers) {
                peer.fd = plainpeer::Connect(port);
                joined = joined && peer.fd >= 0 && Join(peer.fd, server);
            }
            done = true;
        });
        auto connects = [&] {
            int count = 0;
            for (const srvtest::NetEvent& event : EventsOf(kNetworkEventConnect))
                count += event.Number("id") == int(serverId) ? 1 : 0;
            return count;
        };
        PumpUntil([&] { return done && connects() == server.peers; }, std::chrono::milliseconds(30000));
        joiner.join();
        ASSERT_TRUE(joined);
        ASSERT_EQ(connects(), server.peers);
        std::map<int, int> byPort;
        for (const srvtest::NetEvent& event : EventsOf(kNetworkEventConnect))
            byPort[event.Number("other_port")] = event.Number("socket");
        for (BurstPeer& peer : peers)
            peer.id = byPort[LocalPort(peer.fd)];
    }

    void ClosePeers()
    {
        for (const BurstPeer& peer : peers) {
            if (peer.fd >= 0)
                close(peer.fd);
        }
        peers.clear();
    }

    // Ends the case: its servers and peers gone, its records cleared.
    void Finish()
    {
        ClosePeers();
        Network_Shutdown();
        answer = nullptr;
        events.clear();
        consoles.debug.Clear();
    }

    // Reads what waits for each peer still open.
    void ReadPeers()
    {
        for (BurstPeer& peer : peers) {
            if (peer.fd < 0 || peer.ended)
                continue;
            plainpeer::Input input;
            while ((input = plainpeer::ReadNow(peer.fd, &peer.got)) == plainpeer::Input::Bytes) {
            }
            peer.ended = input == plainpeer::Input::End || input == plainpeer::Input::Reset;
            peer.broken = input == plainpeer::Input::Reset;
        }
    }

    size_t DataEvents() const
    {
        return size_t(std::count_if(events.begin(), events.end(),
                                    [](const srvtest::NetEvent& event) { return event.Type() == kNetworkEventData; }));
    }

    // What the game had of each client, in its order: the payloads of its
    // data events, and "(gone)" for its disconnect event.
    std::map<int, std::vector<std::string>> Seen() const
    {
        std::map<int, std::vector<std::string>> seen;
        for (const srvtest::NetEvent& event : events) {
            if (event.Type() == kNetworkEventData)
                seen[event.Number("id")].push_back(event.data);
            else if (event.Type() == kNetworkEventDisconnect)
                seen[event.Number("socket")].push_back("(gone)");
        }
        return seen;
    }

    // Runs the case: every packet reaches the game, nothing after a
    // client's disconnect event, the newcomer reads nothing and stays
    // connected, and a peer that half-closed reads its answers and then the end.
    void Run(const EndCase& test)
    {
        const Server& server = *test.server;
        MakeRoom(server.peers);
        int port = 0, otherPort = 0;
        const double first = Serve(server.kind, server.raw, &port);
        const double second = Serve(eSocketType_TCP, true, &otherPort);
        ASSERT_GE(first, 0);
        ASSERT_GT(second, first) << "the second server is polled after the first";
        int failedSends = 0;
        answer = [&](const srvtest::NetEvent& event) {
            if (event.Type() != kNetworkEventData)
                return;
            const double id = event.Number("id");
            const double sent = Number(Call(server.raw ? "network_send_raw" : "network_send_packet",
                                            {Real(id), Real(event.Number("buffer")), Real(event.Number("size"))}));
            failedSends += sent < 0 ? 1 : 0;
            if (test.destroys && PacketOf(event.data) == server.packets - 1)
                Call("network_destroy", {Real(id)});
        };
        ASSERT_NO_FATAL_FAILURE(JoinPeers(server, port, first));
        events.clear();
        // The bursts and their ends, and the newcomer, all before the next update.
        const plainpeer::Owned newcomer(plainpeer::Connect(otherPort));
        ASSERT_GE(newcomer.fd, 0);
        for (size_t i = 0; i < peers.size(); ++i) {
            ASSERT_TRUE(plainpeer::SendAll(peers[i].fd, Burst(server, int(i), test.ending)));
            if (test.ending == Ending::HalfClose)
                shutdown(peers[i].fd, SHUT_WR);
            if (test.ending == Ending::Close) {
                close(peers[i].fd);
                peers[i].fd = -1;
            }
        }
        const size_t packets = size_t(server.peers) * size_t(server.packets);
        auto done = [&] {
            ReadPeers();
            const bool readersDone = test.ending != Ending::HalfClose ||
                std::all_of(peers.begin(), peers.end(), [](const BurstPeer& peer) { return peer.ended; });
            const bool gone = std::none_of(peers.begin(), peers.end(),
                                           [](const BurstPeer& peer) { return g_SocketSlots[peer.id].inUse; });
            return DataEvents() >= packets && readersDone && gone;
        };
        EXPECT_TRUE(PumpUntil(done, std::chrono::milliseconds(30000))) << Log();
        PumpFor(std::chrono::milliseconds(50));
        std::string newcomerGot;
        EXPECT_EQ(plainpeer::ReadNow(newcomer.fd, &newcomerGot), plainpeer::Input::Nothing)
            << "the newcomer is still connected and was sent nothing";
        EXPECT_EQ(newcomerGot, "");
        EXPECT_EQ(DataEvents(), packets);
        const std::map<int, std::vector<std::string>> seen = Seen();
        for (size_t i = 0; i < peers.size(); ++i) {
            const BurstPeer& peer = peers[i];
            // Its disconnect event, when the game did not let it go itself (a
            // Close ends it at once, before the game's destroy), after its data.
            std::vector<std::string> sent;
            for (int j = 0; j < server.packets; ++j)
                sent.push_back(Payload(int(i), j));
            if (!test.destroys || test.ending == Ending::CloseFrame)
                sent.push_back("(gone)");
            const auto found = seen.find(peer.id);
            EXPECT_EQ(found == seen.end() ? std::vector<std::string>() : found->second, sent) << "peer " << i;
            if (test.ending == Ending::HalfClose) {
                EXPECT_EQ(peer.got, Carried(server, int(i), false)) << "peer " << i;
                EXPECT_TRUE(peer.ended && !peer.broken) << "peer " << i;
            }
        }
        if (test.ending == Ending::HalfClose) {
            EXPECT_EQ(failedSends, 0);
        }
    }

    std::vector<BurstPeer> peers;
    rlimit saved{};
};

const char* NameOf(Ending ending)
{
    return ending == Ending::HalfClose ? "half-closed" : ending == Ending::Close ? "closed" : "a Close frame";
}

TEST_F(EndedBurstTest, HalfClosingPeersReadEveryAnswerThenTheEndAndTheNewcomerNothing)
{
    for (const Server* server : {&kFramed, &kWebSocket, &kRaw}) {
        for (const bool destroys : {false, true}) {
            SCOPED_TRACE(std::string(server->name) + (destroys ? ", each destroyed after its last packet" : ""));
            Run({server, Ending::HalfClose, destroys});
            Finish();
        }
    }
}

TEST_F(EndedBurstTest, PeersThatCloseLeaveTheNewcomerConnectedAndSentNothing)
{
    const EndCase cases[] = {
        {&kFramed, Ending::Close, false},
        {&kFramed, Ending::Close, true},
        {&kWebSocket, Ending::Close, false},
        {&kWebSocket, Ending::Close, true},
        {&kWebSocket, Ending::CloseFrame, false},
        {&kWebSocket, Ending::CloseFrame, true},
        {&kRaw, Ending::Close, false},
        {&kRaw, Ending::Close, true},
    };
    for (const EndCase& test : cases) {
        SCOPED_TRACE(std::string(test.server->name) + ", " + NameOf(test.ending) +
                     (test.destroys ? ", each destroyed after its last packet" : ""));
        Run(test);
        Finish();
    }
}

}  // namespace
}  // namespace endedburst
