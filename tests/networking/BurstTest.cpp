// What one network update takes of a connection is bounded, whatever its
// peer sends: a burst of tiny framed packets or WebSocket messages from
// a plain peer arrives kPacketsPerPoll at most an update, whole and in
// order, and a peer that leaves after its burst is disconnected only once
// all of it was delivered; a raw stream arrives kStreamBytesPerPoll at most
// an update. The clients of one server share that bound, each taking its
// part; an update reads little more than its share takes, and a connection
// idle after a burst gives back the buffers the burst grew.
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "tests/networking/PlainPeerSupport.h"
#include "tests/networking/ServerTestSupport.h"

namespace bursttest {
namespace {

using buffertest::MapNumber;
using dstest::Real;
using dstest::Str;

constexpr int kBurst = 100000;
// The client sockets read through the same share; a smaller burst shows it.
constexpr int kClientBurst = 20000;
// What an update may take at most of one connection for the frame to go on
// within a few milliseconds, whatever share the engine chose.
constexpr size_t kMostPacketsAnUpdate = 4096;
constexpr size_t kMostBytesAnUpdate = size_t(4) << 20;

// One Networking event as the game saw it; a message type of 0 when the map has none.
struct Seen {
    int type = 0;
    int messageType = 0;
    std::string data;
};

// What a peer sends, and the data events the game must see of it, in order.
struct Burst {
    std::string bytes;
    std::vector<Seen> expected;
};

// Framed packets of 13 bytes, each with its number.
Burst FramedPackets(int count)
{
    Burst burst;
    for (int i = 0; i < count; ++i) {
        char payload[14];
        snprintf(payload, sizeof payload, "%08x-tiny", unsigned(i));
        burst.bytes += plainpeer::Packet(payload);
        burst.expected.push_back({kNetworkEventData, kMessageTypeNone, payload});
    }
    return burst;
}

// One-byte messages, text and binary in turn: masked as a client sends them, or bare as a server does.
Burst OneByteMessages(int count, bool masked)
{
    Burst burst;
    for (int i = 0; i < count; ++i) {
        const bool text = i % 2 == 1;
        const std::string payload(1, char('a' + i % 26));
        burst.bytes += plainpeer::Frame(text ? 1 : 2, payload, masked);
        burst.expected.push_back({kNetworkEventData, text ? kMessageTypeText : kMessageTypeBinary, payload});
    }
    return burst;
}

// The burst, then a client's Close with the status 1000.
Burst ThenClose(Burst burst)
{
    burst.bytes += plainpeer::Frame(8, std::string("\x03\xe8", 2), true);
    return burst;
}

// A text message that holds the framed packets, then a binary one of its own.
Burst PacketsInOneMessage(int count)
{
    const Burst packets = FramedPackets(count);
    Burst burst;
    burst.bytes = plainpeer::Frame(1, packets.bytes, true) + plainpeer::Frame(2, "tail", true);
    for (Seen seen : packets.expected) {
        seen.messageType = kMessageTypeText;
        burst.expected.push_back(seen);
    }
    burst.expected.push_back({kNetworkEventData, kMessageTypeBinary, "tail"});
    return burst;
}

class BurstTest : public buffertest::BufferTest {
protected:
    void SetUp() override
    {
        BufferTest::SetUp();
        int32_t id;
        if (!Function_Find("network_create_socket", &id))
            Network_Init();
        const uint8_t loopback[4] = {127, 0, 0, 1};
        host::SocketSetBindAddress(loopback);
        // Only what the checks read: a flood of events is recorded quickly.
        lxdata::ObjectDesc listener = ObjectNamed(
            "listener", {On(EVENT_OTHER, kNetworkingEvent, [this](CInstance*, VXObjectBase*) { Record(); })});
        Start({listener}, {RoomWith({Placed(0, 100001)})});
    }

    void TearDown() override
    {
        g_IdleGiveBack = kIdleGiveBack;
        Network_Shutdown();
        const uint8_t any[4] = {0, 0, 0, 0};
        host::SocketSetBindAddress(any);
        BufferTest::TearDown();
    }

    void Record()
    {
        Seen event;
        event.type = int(MapNumber(g_AsyncLoad, "type"));
        const double messageType = MapNumber(g_AsyncLoad, "message_type");
        event.messageType = std::isnan(messageType) ? kMessageTypeNone : int(messageType);
        if (event.type == kNetworkEventData) {
            const IBuffer* buffer = Buffer_Get(int32_t(MapNumber(g_AsyncLoad, "buffer")));
            if (buffer)
                event.data.assign(reinterpret_cast<const char*>(buffer->data), size_t(MapNumber(g_AsyncLoad, "size")));
            ++dataSeen;
        }
        seen.push_back(std::move(event));
    }

    // One frame's network update and events, noting the most data events and bytes one brought.
    void Pump()
    {
        const size_t before = seen.size();
        const size_t dataBefore = dataSeen;
        Network_Update();
        HandleAsyncEvents();
        size_t bytes = 0;
        for (size_t i = before; i < seen.size(); ++i)
            bytes += seen[i].data.size();
        ++pumps;
        mostData = std::max(mostData, dataSeen - dataBefore);
        mostBytes = std::max(mostBytes, bytes);
        updatesWithData += dataSeen > dataBefore ? 1 : 0;
    }

    template <typename Condition>
    bool PumpUntil(Condition done, std::chrono::milliseconds wait = std::chrono::milliseconds(60000))
    {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            Pump();
        }
        return true;
    }

    // The socket of the server's only client.
    static vxSocket* OnlyClient()
    {
        for (const SocketSlot& slot : g_SocketSlots) {
            if (slot.inUse && slot.serverClient)
                return slot.socket;
        }
        return nullptr;
    }

    size_t CountOf(int type) const
    {
        return size_t(
            std::count_if(seen.begin(), seen.end(), [type](const Seen& event) { return event.type == type; }));
    }

    // A server of the kind (raw or not) on a free port; its port, or -1.
    int Serve(int kind, bool raw)
    {
        const int port = srvtest::FreePort();
        server = Number(
            Call(raw ? "network_create_server_raw" : "network_create_server", {Real(kind), Real(port), Real(4)}));
        return server < 0 ? -1 : port;
    }

    // A plain peer of a framed server, past its handshake; -1 when it did not get there.
    int FramedServerPeer()
    {
        const int port = Serve(eSocketType_TCP, false);
        const int fd = port < 0 ? -1 : plainpeer::Connect(port);
        if (fd < 0)
            return -1;
        const std::string greeting(kHandshakeGreeting, kHandshakeGreetingSize);
        plainpeer::ReadUntil(fd, greeting, [this] { Pump(); });
        plainpeer::SendAll(fd,
                           plainpeer::Word(kHandshakeWordA) + plainpeer::Word(kHandshakeWordB) + plainpeer::Word(16) +
                               plainpeer::Word(0));
        const std::string confirmation = plainpeer::Word(kHandshakeWordC) + plainpeer::Word(kHandshakeWordD) +
            plainpeer::Word(12);
        plainpeer::ReadUntil(fd, confirmation, [this] { Pump(); });
        return Connected(fd);
    }

    // A plain peer of a server that puts clients straight into connected: a raw TCP server, or a raw WebSocket
    // server past its upgrade.
    int RawServerPeer(int kind)
    {
        const int port = Serve(kind, true);
        const int fd = port < 0 ? -1 : plainpeer::Connect(port);
        if (fd < 0)
            return -1;
        if (kind == eSocketType_ws) {
            plainpeer::SendAll(fd, plainpeer::UpgradeRequest());
            plainpeer::ReadUntil(fd, "\r\n\r\n", [this] { Pump(); });
        }
        return Connected(fd);
    }

    // The peer once the game's connect event came; -1 when it did not.
    int Connected(int fd)
    {
        if (PumpUntil([this] { return CountOf(kNetworkEventConnect) > 0; }, std::chrono::milliseconds(5000)))
            return fd;
        close(fd);
        return -1;
    }

    // A plain server's end of a connection from a client socket of the game's: a TCP socket past the framed
    // handshake, or a raw WebSocket client past its upgrade; -1 when it did not get there.
    int ClientSocketPeer(int kind)
    {
        int port = 0;
        const plainpeer::Owned listening(plainpeer::Listen(&port));
        socket = Number(Call("network_create_socket", {Real(kind)}));
        const bool tcp = kind == eSocketType_TCP;
        const std::string address = tcp ? "127.0.0.1" : "ws://127.0.0.1:" + std::to_string(port) + "/";
        if (Number(Call(tcp ? "network_connect_async" : "network_connect_raw_async",
                        {Real(socket), Str(address.c_str()), Real(port)})) != socket)
            return -1;
        const int fd = accept(listening.fd, nullptr, nullptr);
        if (tcp) {
            plainpeer::SendAll(fd, std::string(kHandshakeGreeting, kHandshakeGreetingSize));
            plainpeer::ReadUntil(fd,
                                 plainpeer::Word(kHandshakeWordA) + plainpeer::Word(kHandshakeWordB) +
                                     plainpeer::Word(16) + plainpeer::Word(0),
                                 [this] { Pump(); });
            plainpeer::SendAll(
                fd, plainpeer::Word(kHandshakeWordC) + plainpeer::Word(kHandshakeWordD) + plainpeer::Word(12));
        } else {
            plainpeer::SendAll(fd, plainpeer::UpgradeAnswer(plainpeer::ReadUntil(fd, "\r\n\r\n", [this] { Pump(); })));
        }
        if (PumpUntil([this] { return CountOf(kNetworkEventConnectResult) > 0; }, std::chrono::milliseconds(5000)))
            return fd;
        close(fd);
        return -1;
    }

    // Sends the burst from a thread of its own while updates run, until the game has seen all of it (and, when the
    // peer leaves after it, the disconnect); then checks every event.
    void Deliver(int fd, const Burst& burst, bool leaves)
    {
        std::thread sender([&] {
            plainpeer::SendAll(fd, burst.bytes);
            if (leaves)
                shutdown(fd, SHUT_WR);
        });
        const bool whole = PumpUntil(
            [&] { return dataSeen >= burst.expected.size() && (!leaves || CountOf(kNetworkEventDisconnect) > 0); });
        if (!whole)
            shutdown(fd, SHUT_RDWR);
        sender.join();
        ASSERT_TRUE(whole) << dataSeen << " of " << burst.expected.size() << " delivered";
        PumpUntil([] { return false; }, std::chrono::milliseconds(50));
        std::vector<Seen> data;
        for (const Seen& event : seen) {
            if (event.type == kNetworkEventData)
                data.push_back(event);
        }
        ASSERT_EQ(data.size(), burst.expected.size());
        for (size_t i = 0; i < data.size(); ++i) {
            ASSERT_EQ(data[i].data, burst.expected[i].data) << "packet " << i;
            ASSERT_EQ(data[i].messageType, burst.expected[i].messageType) << "packet " << i;
        }
        EXPECT_LE(mostData, size_t(kPacketsPerPoll));
        EXPECT_LE(mostData, kMostPacketsAnUpdate);
        EXPECT_GE(updatesWithData, burst.expected.size() / size_t(kPacketsPerPoll));
        if (leaves) {
            EXPECT_EQ(CountOf(kNetworkEventDisconnect), 1u);
            EXPECT_EQ(seen.back().type, kNetworkEventDisconnect);
        }
    }

    std::vector<Seen> seen;
    size_t pumps = 0;
    size_t dataSeen = 0;
    size_t mostData = 0;
    size_t mostBytes = 0;
    size_t updatesWithData = 0;
    double server = -1;
    double socket = -1;
};

TEST_F(BurstTest, TinyPacketsAndMessagesArriveABoundedShareAnUpdate)
{
    enum class Target { FramedServer, WebSocketServer, TcpClient, WebSocketClient };
    struct BurstCase {
        const char* name;
        Target target;
        std::function<Burst()> burst;
        // The peer ends its stream after the burst.
        bool leaves;
    };
    const BurstCase cases[] = {
        {"framed packets to a framed server's client", Target::FramedServer, [] { return FramedPackets(kBurst); },
         true},
        {"one-byte messages to a WebSocket server's client", Target::WebSocketServer,
         [] { return ThenClose(OneByteMessages(kBurst, true)); }, true},
        {"framed packets in one message to a WebSocket server's client", Target::WebSocketServer,
         [] { return PacketsInOneMessage(3000); }, true},
        {"framed packets to a TCP client socket", Target::TcpClient, [] { return FramedPackets(kClientBurst); }, false},
        {"one-byte messages to the game's WebSocket client", Target::WebSocketClient,
         [] { return OneByteMessages(kClientBurst, false); }, false},
    };
    for (const BurstCase& test : cases) {
        SCOPED_TRACE(test.name);
        int fd = -1;
        switch (test.target) {
        case Target::FramedServer:
            fd = FramedServerPeer();
            break;
        case Target::WebSocketServer:
            fd = RawServerPeer(eSocketType_ws);
            break;
        case Target::TcpClient:
            fd = ClientSocketPeer(eSocketType_TCP);
            break;
        case Target::WebSocketClient:
            fd = ClientSocketPeer(eSocketType_ws);
            break;
        }
        const plainpeer::Owned peer(fd);
        ASSERT_GE(peer.fd, 0) << consoles.debug.Text();
        Deliver(peer.fd, test.burst(), test.leaves);
        Network_Shutdown();
        seen.clear();
        dataSeen = mostData = mostBytes = updatesWithData = 0;
        server = socket = -1;
    }
}

TEST_F(BurstTest, PingsToTheGamesWebSocketClientAreTakenAShareAnUpdate)
{
    constexpr int kPings = 100000;
    const plainpeer::Owned peer(ClientSocketPeer(eSocketType_ws));
    ASSERT_GE(peer.fd, 0);
    std::string burst;
    for (int i = 0; i < kPings; ++i)
        burst += plainpeer::Frame(9, "", false);
    burst += plainpeer::Frame(2, "end", false);
    // All of it waits at the client before the updates begin.
    ASSERT_TRUE(plainpeer::SendAll(peer.fd, burst));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pumps = 0;
    ASSERT_TRUE(PumpUntil([&] { return dataSeen > 0; }));
    EXPECT_EQ(seen.back().data, "end");
    // Sixteen thousand frames an update at most, and pongs, masked and empty, for the latest pings only.
    EXPECT_GE(pumps, size_t(kPings / 16384));
    std::string pongs;
    while (plainpeer::ReadNow(peer.fd, &pongs) == plainpeer::Input::Bytes) {
    }
    EXPECT_GE(pongs.size(), 6u);
    EXPECT_EQ(pongs.size() % 6, 0u);
    EXPECT_LE(pongs.size() / 6, size_t(kPings / 1000));
}

TEST_F(BurstTest, ARawStreamArrivesABoundedNumberOfBytesAnUpdate)
{
    constexpr size_t kBytes = size_t(32) << 20;
    const plainpeer::Owned peer(RawServerPeer(eSocketType_TCP));
    ASSERT_GE(peer.fd, 0);
    std::string bytes(kBytes, '\0');
    for (size_t i = 0; i < kBytes; ++i)
        bytes[i] = char(i * 131 + (i >> 16));
    std::thread sender([&] { plainpeer::SendAll(peer.fd, bytes); });
    size_t got = 0;
    const bool whole = PumpUntil([&] {
        got = 0;
        for (const Seen& event : seen)
            got += event.data.size();
        return got >= kBytes;
    });
    if (!whole)
        shutdown(peer.fd, SHUT_RDWR);
    sender.join();
    ASSERT_TRUE(whole) << got << " bytes of " << kBytes;
    std::string joined;
    for (const Seen& event : seen)
        joined += event.data;
    EXPECT_TRUE(joined == bytes);
    EXPECT_LE(mostBytes, size_t(kStreamBytesPerPoll));
    EXPECT_LE(mostBytes, kMostBytesAnUpdate);
}

TEST_F(BurstTest, PeersOfOneServerShareOneBoundAnUpdate)
{
    constexpr int kPeers = 20;
    constexpr int kEach = 1000;
    const int port = srvtest::FreePort();
    server = Number(Call("network_create_server", {Real(eSocketType_TCP), Real(port), Real(kPeers)}));
    ASSERT_GE(server, 0);
    std::vector<std::unique_ptr<plainpeer::Owned>> peers;
    const std::string greeting(kHandshakeGreeting, kHandshakeGreetingSize);
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(std::make_unique<plainpeer::Owned>(plainpeer::Connect(port)));
        plainpeer::ReadUntil(peers.back()->fd, greeting, [this] { Pump(); });
        plainpeer::SendAll(peers.back()->fd,
                           plainpeer::Word(kHandshakeWordA) + plainpeer::Word(kHandshakeWordB) + plainpeer::Word(16) +
                               plainpeer::Word(0));
    }
    ASSERT_TRUE(PumpUntil([&] { return CountOf(kNetworkEventConnect) == kPeers; }, std::chrono::milliseconds(5000)));
    // Each peer's packets name it and their place: all of them wait before the first update.
    size_t waiting = 0;
    for (int i = 0; i < kPeers; ++i) {
        std::string burst;
        for (int n = 0; n < kEach; ++n) {
            char payload[16];
            snprintf(payload, sizeof payload, "%02d:%05d", i, n);
            burst += plainpeer::Packet(payload);
        }
        ASSERT_TRUE(plainpeer::SendAll(peers[size_t(i)]->fd, burst));
        waiting += burst.size();
    }
    for (int tries = 0; tries < 200; ++tries) {
        size_t arrived = 0;
        for (const SocketSlot& slot : g_SocketSlots)
            arrived += slot.inUse && slot.serverClient ? size_t(host::SocketBytesAvailable(slot.socket->handle)) : 0;
        if (arrived == waiting)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    seen.clear();
    dataSeen = 0;
    Pump();
    std::vector<int> got(kPeers, 0);
    for (const Seen& event : seen)
        ++got[size_t(std::stoi(event.data.substr(0, 2)))];
    EXPECT_EQ(dataSeen, size_t(kPacketsPerPoll));
    for (int i = 0; i < kPeers; ++i)
        EXPECT_GE(got[size_t(i)], kPacketsPerPoll / kPeers - 1) << "peer " << i;
    ASSERT_TRUE(PumpUntil([&] { return dataSeen == size_t(kPeers * kEach); }));
    std::vector<int> next(kPeers, 0);
    for (const Seen& event : seen) {
        const size_t peer = size_t(std::stoi(event.data.substr(0, 2)));
        ASSERT_EQ(std::stoi(event.data.substr(3)), next[peer]) << "peer " << peer;
        ++next[peer];
    }
    EXPECT_LE(mostData, size_t(kPacketsPerPoll));
}

TEST_F(BurstTest, AnUpdateReadsWhatItsShareTakesAndAnIdleConnectionGivesBackItsBuffers)
{
    g_IdleGiveBack = 50'000;
    struct IdleCase {
        const char* name;
        bool serverClient;
        int32_t firstSize;
    };
    const IdleCase cases[] = {
        {"a framed server's client", true, kClientReceiveBufferSize},
        {"a TCP client socket", false, kSocketReceiveBufferSize},
    };
    constexpr int kTiny = 4096;
    std::string tiny;
    for (int i = 0; i < kTiny; ++i)
        tiny += plainpeer::Packet("");
    const std::string large = plainpeer::Packet(std::string(size_t(256) << 10, 'L'));
    for (const IdleCase& test : cases) {
        SCOPED_TRACE(test.name);
        const plainpeer::Owned peer(test.serverClient ? FramedServerPeer() : ClientSocketPeer(eSocketType_TCP));
        ASSERT_GE(peer.fd, 0);
        vxSocket* reader = test.serverClient ? OnlyClient() : g_SocketSlots[int(socket)].socket;
        ASSERT_NE(reader, nullptr);
        // Four times what an update takes waits whole in the system before it.
        ASSERT_TRUE(plainpeer::SendAll(peer.fd, tiny));
        for (int tries = 0; tries < 200 && host::SocketBytesAvailable(reader->handle) < int(tiny.size()); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(host::SocketBytesAvailable(reader->handle), int(tiny.size()));
        const size_t before = dataSeen;
        Pump();
        EXPECT_EQ(dataSeen - before, size_t(kPacketsPerPoll));
        EXPECT_GE(host::SocketBytesAvailable(reader->handle), int(tiny.size()) / 2);
        EXPECT_LE(reader->pendingPackets.used, 32 << 10);
        // Then a large packet grows what holds it.
        std::thread sender([&] { plainpeer::SendAll(peer.fd, large); });
        const bool whole = PumpUntil([&] { return dataSeen == before + kTiny + 1; });
        sender.join();
        ASSERT_TRUE(whole);
        EXPECT_EQ(seen.back().data.size(), size_t(256) << 10);
        EXPECT_GT(std::max(reader->receiveSize, reader->pendingPackets.capacity), test.firstSize);
        // A loaded machine may pump seldom: the give-back comes at the first
        // update past the idle time, however late that is.
        PumpUntil([&] { return reader->receiveSize == test.firstSize && reader->pendingPackets.capacity == 0; },
                  std::chrono::seconds(5));
        EXPECT_EQ(reader->receiveSize, test.firstSize);
        EXPECT_EQ(reader->pendingPackets.capacity, 0);
        Network_Shutdown();
        seen.clear();
        dataSeen = 0;
        server = socket = -1;
    }
}

}  // namespace
}  // namespace bursttest
