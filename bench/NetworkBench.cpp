// Sockets through a loopback pair, in one thread:
// - framed packets of 64 B and 64 KiB written by one engine socket and read,
//   split and delivered (a buffer and a Networking event each) by another,
//   next to a plain send and recv loop of the same bytes on the same sockets;
//   packets/s and bytes/s (goal: 0.8 of the plain loop at 64 KiB);
// - unpacking unmasked 4 KiB WebSocket frames, next to memcpy of the same bytes;
// - a framed packet of 1, 4 and 16 MB arriving 16 KiB at a time, and a
//   WebSocket message of 10^4, 10^5 and 10^6 one-byte fragments (goal: the
//   time per byte the same at every size).
// The outgoing queue, against peers on loopback:
// - the drain to one peer reading at full speed, the queue flushed at 60
//   polls a second (goal: at least 150 MB/s);
// - a 1 MB send to a client that already has 200 MB waiting (goal: under
//   1 ms; nothing that waits is copied);
// - one network update with 20 server clients that read nothing, each with
//   bytes waiting (goal: under 1 ms);
// - the memory a client that reads nothing holds after sends of many sizes
//   (goal: the bytes waiting and one block; counted by the heap as well).
// Bursts from plain peers on loopback, each network update timed until all
// has been delivered (goal: no update past 10 ms, and the time per packet
// the same at every size):
// - framed packets of 13 bytes to a framed server's client and to a client
//   socket, 62,500 and 10^5 of them;
// - one-byte WebSocket messages to a WebSocket server's client and to the
//   game's WebSocket client, 62,500 and 10^5 of them;
// - pings, and the one-byte fragments of one message, to a WebSocket
//   server's client, and pings to the game's WebSocket client, 10^5 and
//   10^6 of them;
// - 64-byte datagrams from three peers that flood a datagram socket;
// - a raw stream of 64 MB to a raw server's client (and the rate a poll's
//   share allows at 60 updates a second);
// - 3.6 MB of 12-byte packets waiting for a framed server's client: the
//   first update's processor time (goal: a few milliseconds).
// Many peers of one server on loopback:
// - 200 peers of a framed server flooding it with 13-byte packets, every
//   packet checked in order (goal: no update past 50 ms of processor time);
// - 300 peers that connect to a framed or WebSocket server of 20 places and
//   never finish their handshake, then a real client, at 60 updates a
//   second: the seconds until it is in (goal: 5);
// - 60 peers of a raw server that each send 6 MB and then stay idle: the
//   heap after the burst and once they have been idle (goal: their buffers
//   given back, a few KiB a client);
// - 20 and 200 peers of a framed server that each send their part of one
//   update's share (51 and 5 packets) and half-close: the processor time of
//   the updates until every client has gone (goal: the median at 200 within
//   10 times the one at 20);
// - 70 and 700 idle clients past their handshake beside 300 peers that
//   flood a second server with connections that never finish (from a
//   process of their own), at 60 updates a second: the processor time of an
//   update (goal: the median at 700 within 10 times the one at 70);
// - 3,000 peers that flood one framed server, or four, with connections
//   that never finish, at 60 updates a second: the processor time of an
//   update once the flood runs (goal: a few milliseconds at most, as
//   connections are accepted and given up for the next);
// - 140 connections queued at each of seven raw servers: the connections
//   the first update accepts (goal: 128 at most, all servers together) and
//   its processor time.
// Reliable UDP:
// - one acknowledgement of 254 datagrams beside 2,000 and 20,000 datagrams
//   pending to a peer that has gone: the processor time of the 40 updates
//   that take it (goal: within 2 times at 20,000 of the one at 2,000);
// - 500 reliable sockets, each with one datagram pending, freed beside
//   2,000 and 20,000 datagrams pending to a peer that has gone: the time
//   of the 500 frees (goal: alike at both);
// - 2,000 datagrams pending to a peer that has gone, by this machine's name
//   (from its hosts file) and by its dotted address, all resent in one
//   update: that update's processor time (goal: by name within 2 times of
//   by address);
// - a sender's numbers picked to share one bucket of a table that places
//   numbers by their own value (multiples of its bucket count), and numbers
//   counted up: the time a receipt (goal: alike).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include "Files/Base/Checksum.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/Buffer/Buffer_Register.h"
#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/Function/Network/Network_Register.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Networking/Network_CreateServer.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Network_Send.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Network_Update.h"
#include "Files/Networking/Reliable/Reliable.h"
#include "Files/Networking/Reliable/Reliable_Received.h"
#include "Files/Networking/Socket/Outgoing.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/WebSocket/WebSocket_Frame.h"
#include "Files/Networking/WebSocket/WebSocket_Upgrade.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"
#include "host/net/Socket.h"
#include "host/system/Memory.h"
#include "tests/networking/FloodProcessSupport.h"

namespace {

void Setup()
{
    static const bool ready = [] {
        MemoryManager_Init();
        g_pGlobalContainer = new GCObjectContainer();
        static DummyConsole quiet;
        g_pDebugConsole = &quiet;
        g_pErrorConsole = &quiet;
        g_pOutputConsole = &quiet;
        CRC32_InitTable();
        DS_Init();
        Buffer_Init();
        Network_Init();
        const uint8_t loopback[4] = {127, 0, 0, 1};
        host::SocketSetBindAddress(loopback);
        return true;
    }();
    (void)ready;
}

// Engine sockets over a connected TCP pair on loopback, the reading one
// with the builtins' receive buffer.
struct SocketPair {
    SocketPair()
    {
        const int listening = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
        listen(listening, 1);
        writer.handle = socket(AF_INET, SOCK_STREAM, 0);
        connect(writer.handle, reinterpret_cast<sockaddr*>(&address), sizeof address);
        reader.handle = accept(listening, nullptr, nullptr);
        close(listening);
        reader.AllocReceiveBuffer(kSocketReceiveBufferSize);
    }
    vxSocket writer{eSocketType_TCP};
    vxSocket reader{eSocketType_TCP};
};

// Events are run (and their maps and buffers freed) every so many packets, as frames would.
constexpr int kPacketsPerFrame = 16;

void BM_FramedPackets(benchmark::State& state)
{
    Setup();
    SocketPair pair;
    const std::vector<uint8_t> payload(size_t(state.range(0)), 0x5A);
    int packets = 0;
    int64_t queued = 0;
    for (auto _ : state) {
        pair.writer.WritePacket(payload.data(), int32_t(payload.size()));
        queued += pair.writer.OutgoingWaiting() > 0 ? 1 : 0;
        // Until the whole packet is in: something read and nothing left pending.
        while (!pair.reader.ReadStream(nullptr) || pair.reader.pendingPackets.used != 0)
            pair.writer.FlushOutgoing();
        ++packets;
        if (packets % kPacketsPerFrame == 0)
            Async_FreeAll();
    }
    Async_FreeAll();
    state.counters["queued"] = double(queued) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}

void BM_PlainSendReceive(benchmark::State& state)
{
    Setup();
    SocketPair pair;
    const std::vector<uint8_t> payload(size_t(state.range(0)) + 12, 0x5A);
    std::vector<uint8_t> received(payload.size());
    for (auto _ : state) {
        send(pair.writer.handle, payload.data(), payload.size(), 0);
        size_t got = 0;
        while (got < received.size()) {
            const ssize_t read = recv(pair.reader.handle, received.data() + got, received.size() - got, 0);
            if (read <= 0)
                break;
            got += size_t(read);
        }
        benchmark::DoNotOptimize(received.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * (int64_t(payload.size()) - 12));
}

constexpr int kFrameCount = 256;
constexpr int kFramePayload = 4096;

std::vector<uint8_t> UnmaskedFrames()
{
    std::vector<uint8_t> payload(kFramePayload, 0x33);
    std::vector<uint8_t> frames;
    for (int i = 0; i < kFrameCount; ++i) {
        int32_t capacity = kFramePayload + 4;
        std::vector<uint8_t> frame(static_cast<size_t>(capacity));
        WebSocket_EncodeFrame(frame.data(), &capacity, payload.data(), kFramePayload, false, false);
        frames.insert(frames.end(), frame.begin(), frame.begin() + capacity);
    }
    return frames;
}

void BM_UnpackFrames(benchmark::State& state)
{
    Setup();
    const std::vector<uint8_t> frames = UnmaskedFrames();
    // Unmasked frames are read in place and left as they are.
    std::vector<uint8_t> bytes = frames;
    vxSocket socket(eSocketType_ws);
    socket.state = kSocketStateConnected;
    for (auto _ : state) {
        uint8_t* cursor = bytes.data();
        uint8_t* end = bytes.data() + bytes.size();
        uint8_t* message = nullptr;
        int32_t length = 0;
        bool isText = false;
        while (socket.UnpackWebSocket(&cursor, &end, &message, &length, &isText))
            benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrameCount * kFramePayload);
}

void BM_MemcpyFrames(benchmark::State& state)
{
    const std::vector<uint8_t> frames = UnmaskedFrames();
    std::vector<uint8_t> bytes(frames.size());
    for (auto _ : state) {
        std::memcpy(bytes.data(), frames.data(), frames.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrameCount * kFramePayload);
}

void BM_PacketInPieces(benchmark::State& state)
{
    Setup();
    constexpr size_t kPiece = 16384;
    const size_t size = size_t(state.range(0)) << 20;
    std::vector<uint8_t> packet(12 + size, 0x5A);
    WriteWord(packet.data(), kFramedMagic);
    WriteWord(packet.data() + 4, kFramedHeaderSize);
    WriteWord(packet.data() + 8, uint32_t(size));
    for (auto _ : state) {
        // Each packet comes to a socket of its own, whose store starts empty.
        vxSocket socket(eSocketType_TCP);
        for (size_t at = 0; at < packet.size(); at += kPiece)
            socket.SplitPackets(nullptr, packet.data() + at, int32_t(std::min(kPiece, packet.size() - at)),
                                kMessageTypeNone);
        Async_FreeAll();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_MessageOfFragments(benchmark::State& state)
{
    Setup();
    const int64_t count = state.range(0);
    // Unmasked one-byte frames: the first binary, the last with FIN.
    std::vector<uint8_t> frames;
    for (int64_t i = 0; i < count; ++i)
        frames.insert(frames.end(), {uint8_t(i == 0 ? 0x02 : (i == count - 1 ? 0x80 : 0x00)), 1, 'f'});
    for (auto _ : state) {
        vxSocket socket(eSocketType_ws);
        socket.state = kSocketStateConnected;
        uint8_t* cursor = frames.data();
        uint8_t* end = frames.data() + frames.size();
        uint8_t* message = nullptr;
        int32_t length = 0;
        bool isText = false;
        while (socket.UnpackWebSocket(&cursor, &end, &message, &length, &isText))
            benchmark::DoNotOptimize(message);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

constexpr int64_t kMegabyte = int64_t(1) << 20;

// A plain peer on its own thread that reads everything as fast as it can.
struct FullSpeedReader {
    explicit FullSpeedReader(int socket) : fd(socket)
    {
        thread = std::thread([this] {
            std::vector<uint8_t> chunk(size_t(1) << 20);
            while (!stop) {
                pollfd entry{fd, POLLIN, 0};
                if (poll(&entry, 1, 10) != 1)
                    continue;
                const ssize_t got = recv(fd, chunk.data(), chunk.size(), 0);
                if (got <= 0)
                    return;
                read += got;
            }
        });
    }
    ~FullSpeedReader()
    {
        stop = true;
        thread.join();
    }
    int fd;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> read{0};
    std::thread thread;
};

// One poll every sixtieth of a second; each flushes the queue of the
// writer, which is kept topped up well past what a poll can move.
void BM_DrainAtSixtyPolls(benchmark::State& state)
{
    Setup();
    SocketPair pair;
    FullSpeedReader reader(pair.reader.handle);
    const std::vector<uint8_t> block(size_t(8 * kMegabyte), 0x3C);
    const host::SocketPiece piece{block.data(), block.size()};
    const auto period = std::chrono::microseconds(16667);
    auto next = std::chrono::steady_clock::now();
    int64_t drained = 0;
    std::chrono::steady_clock::duration flushing{};
    for (auto _ : state) {
        while (pair.writer.OutgoingWaiting() < 32 * kMegabyte)
            pair.writer.QueueSend(&piece, 1);
        const auto start = std::chrono::steady_clock::now();
        const int64_t taken = pair.writer.FlushOutgoing();
        flushing += std::chrono::steady_clock::now() - start;
        if (taken < 0) {
            state.SkipWithError("the write failed");
            break;
        }
        drained += taken;
        next = std::max(next + period, std::chrono::steady_clock::now());
        std::this_thread::sleep_until(next);
    }
    state.SetBytesProcessed(drained);
    state.counters["MB_per_poll"] = double(drained) / double(kMegabyte) / double(state.iterations());
    state.counters["flush_ms"] = std::chrono::duration<double, std::milli>(flushing).count() /
        double(state.iterations());
    pair.writer.DropOutgoing();
}

// A writer whose peer never reads, its queue filled to what is asked.
struct StalledPair {
    explicit StalledPair(int64_t waiting)
    {
        g_OutgoingBound = int64_t(4) << 30;
        const std::vector<uint8_t> block(size_t(kMegabyte), 0x11);
        const host::SocketPiece piece{block.data(), block.size()};
        while (pair.writer.OutgoingWaiting() < waiting)
            pair.writer.QueueSend(&piece, 1);
    }
    ~StalledPair()
    {
        pair.writer.DropOutgoing();
        g_OutgoingBound = kOutgoingBound;
    }
    SocketPair pair;
};

void BM_SendBehind200MB(benchmark::State& state)
{
    Setup();
    StalledPair stalled(200 * kMegabyte);
    const std::vector<uint8_t> message(size_t(kMegabyte), 0x22);
    for (auto _ : state) {
        if (stalled.pair.writer.WriteStream(message.data(), int32_t(message.size())) != int32_t(message.size())) {
            state.SkipWithError("the send was not taken");
            break;
        }
    }
    state.counters["waiting_MB"] = double(stalled.pair.writer.OutgoingWaiting()) / double(kMegabyte);
}

void BM_UpdateWithTwentyStalledClients(benchmark::State& state)
{
    Setup();
    constexpr int kClients = 20;
    g_OutgoingTimeOut = int64_t(3600) * 1000000;
    const int port = 30000 + int(getpid() % 20000);
    const int32_t server = Network_CreateServer(eSocketType_TCP, port, kClients, true);
    std::vector<int> peers;
    std::vector<vxSocket*> clients;
    for (int i = 0; i < kClients && server >= 0; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        peers.push_back(fd);
    }
    for (int tries = 0; tries < 1000 && int(clients.size()) < kClients; ++tries) {
        Network_Update();
        clients.clear();
        for (const SocketSlot& slot : g_SocketSlots) {
            if (slot.inUse && slot.serverClient)
                clients.push_back(slot.socket);
        }
    }
    if (int(clients.size()) < kClients) {
        state.SkipWithError("the clients did not connect");
        return;
    }
    // Past what the system holds for a connection, so that bytes wait.
    const std::vector<uint8_t> message(size_t(8 * kMegabyte), 0x33);
    for (vxSocket* client : clients)
        client->WriteStream(message.data(), int32_t(message.size()));
    for (auto _ : state)
        Network_Update();
    int64_t waiting = 0;
    for (vxSocket* client : clients)
        waiting += client->OutgoingWaiting();
    state.counters["waiting_MB"] = double(waiting) / double(kMegabyte);
    FreeSocket(server);
    Async_FreeAll();
    for (int fd : peers)
        close(fd);
    g_OutgoingTimeOut = kOutgoingTimeOut;
}

int64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks + info.hblkhd);
}

// Sends of sizes from a few bytes to a few megabytes to a peer that reads
// nothing; the heap and the queue's blocks against the bytes waiting.
void BM_MemoryOfAStalledClient(benchmark::State& state)
{
    Setup();
    const std::vector<uint8_t> message(size_t(3 * kMegabyte), 0x44);
    const int64_t sizes[] = {1, 100, 4096, 65536, 65537, 1000000, 3 * kMegabyte};
    int64_t waiting = 0, held = 0, heap = 0;
    for (auto _ : state) {
        SocketPair pair;
        const int64_t before = HeapInUse();
        for (int round = 0; round < 20; ++round) {
            for (int64_t size : sizes)
                pair.writer.WriteStream(message.data(), int32_t(size));
        }
        waiting = pair.writer.OutgoingWaiting();
        held = Outgoing_HeldBytes(pair.writer.outgoing);
        heap = HeapInUse() - before;
        pair.writer.DropOutgoing();
    }
    state.counters["waiting_MB"] = double(waiting) / double(kMegabyte);
    state.counters["held_over_waiting_KiB"] = double(held - waiting) / 1024.0;
    state.counters["heap_over_waiting_KiB"] = double(heap - waiting) / 1024.0;
}

int32_t LiveBuffers()
{
    int32_t last = 0, capacity = 0;
    return Buffer_Count(&last, &capacity);
}

// A burst of packets, each network update timed, the events of each run
// (and freed) before the next as frames would.
struct BurstTimes {
    int64_t updates = 0;
    int64_t delivered = 0;
    double slowest = 0;
    // The thread's own processor time: what the update cost, without the
    // time a loaded machine gave the processor to others meanwhile.
    double slowestCpu = 0;
    double total = 0;
    // The processor time of each update that delivered.
    std::vector<double> cpus;

    // The processor time that the given fraction of the updates that delivered stayed within.
    double CpuWithin(double fraction) const
    {
        if (cpus.empty())
            return 0;
        std::vector<double> sorted = cpus;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(fraction * double(sorted.size())))];
    }
};

double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The bytes of the live buffers: the data events' own in these benchmarks.
int64_t LiveBytes()
{
    int32_t last = 0, capacity = 0;
    Buffer_Count(&last, &capacity);
    int64_t bytes = 0;
    for (int32_t handle = 0; handle <= last; ++handle) {
        if (const IBuffer* buffer = Buffer_Get(handle))
            bytes += buffer->size;
    }
    return bytes;
}

// One network update, timed into the burst's figures, with the bytes
// delivered added to *bytes when given and the data events' buffers handed
// to inspect, before they are freed, when it is given; the packets it delivered.
int32_t TimedUpdate(BurstTimes* times, int64_t* bytes = nullptr, const std::function<void()>& inspect = {})
{
    const int32_t before = LiveBuffers();
    const double cpuStart = ThreadMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    Network_Update();
    const double spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ThreadMilliseconds() - cpuStart;
    const int32_t got = LiveBuffers() - before;
    if (bytes)
        *bytes += LiveBytes();
    if (inspect)
        inspect();
    Async_FreeAll();
    times->slowest = std::max(times->slowest, spent);
    times->slowestCpu = std::max(times->slowestCpu, cpu);
    times->total += spent;
    times->delivered += got;
    times->updates += got > 0 ? 1 : 0;
    if (got > 0)
        times->cpus.push_back(cpu);
    return got;
}

// Updates until count packets were delivered, or a minute has passed.
BurstTimes UpdateUntilDelivered(int64_t count)
{
    BurstTimes times;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (times.delivered < count && std::chrono::steady_clock::now() < until)
        TimedUpdate(&times);
    return times;
}

void Report(benchmark::State& state, const BurstTimes& times, int64_t count)
{
    if (times.delivered != count)
        state.SkipWithError("not every packet was delivered");
    state.counters["slowest_update_ms"] = times.slowest;
    state.counters["slowest_update_cpu_ms"] = times.slowestCpu;
    state.counters["updates"] = double(times.updates);
    state.counters["us_per_packet"] = times.total * 1000.0 / double(std::max<int64_t>(times.delivered, 1));
}

int Connected(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

int FreePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

void SendWhole(int fd, const std::vector<uint8_t>& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

// Reads until the bytes end with the text, updating meanwhile; false after five seconds.
bool ReadUntil(int fd, const std::string& ending, bool update)
{
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < ending.size() || got.compare(got.size() - ending.size(), ending.size(), ending) != 0) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        if (update)
            Network_Update();
        char byte;
        if (recv(fd, &byte, 1, MSG_DONTWAIT) == 1)
            got.push_back(char(byte));
    }
    return true;
}

std::vector<uint8_t> FramedBurst(int64_t count)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(count) * 25);
    for (int64_t i = 0; i < count; ++i) {
        uint8_t packet[25] = {};
        WriteWord(packet, kFramedMagic);
        WriteWord(packet + 4, kFramedHeaderSize);
        WriteWord(packet + 8, 13);
        std::memset(packet + 12, 'p', 13);
        bytes.insert(bytes.end(), packet, packet + sizeof packet);
    }
    return bytes;
}

// One-byte binary messages: masked as a client sends them, or not as a server does.
std::vector<uint8_t> MessageBurst(int64_t count, bool masked)
{
    std::vector<uint8_t> bytes;
    for (int64_t i = 0; i < count; ++i) {
        if (masked)
            bytes.insert(bytes.end(), {0x82, 0x81, 1, 2, 3, 4, uint8_t('m' ^ 1)});
        else
            bytes.insert(bytes.end(), {0x82, 0x01, uint8_t('m')});
    }
    return bytes;
}

// A plain peer connected to a server of the kind, past its handshake or
// upgrade; -1 when it did not get there.
int ServerPeer(int32_t kind, bool raw, int port)
{
    const int fd = Connected(port);
    if (kind == eSocketType_ws) {
        const std::string request = "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                                    "dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        return ReadUntil(fd, "\r\n\r\n", true) ? fd : -1;
    }
    if (raw)
        return fd;
    if (!ReadUntil(fd, std::string(kHandshakeGreeting, kHandshakeGreetingSize), true))
        return -1;
    uint8_t answer[16] = {};
    WriteWord(answer, kHandshakeWordA);
    WriteWord(answer + 4, kHandshakeWordB);
    WriteWord(answer + 8, 16);
    send(fd, answer, sizeof answer, MSG_NOSIGNAL);
    for (int i = 0; i < 1000; ++i)
        Network_Update();
    Async_FreeAll();
    return fd;
}

// The burst from a plain peer to a server's client.
void BM_BurstToServerClient(benchmark::State& state, int32_t kind, bool raw)
{
    Setup();
    const int64_t count = state.range(0);
    const std::vector<uint8_t> burst = kind == eSocketType_ws ? MessageBurst(count, true) : FramedBurst(count);
    BurstTimes times;
    for (auto _ : state) {
        const int port = FreePort();
        const int32_t server = Network_CreateServer(kind, port, 8, raw);
        const int peer = server < 0 ? -1 : ServerPeer(kind, raw, port);
        if (peer < 0) {
            state.SkipWithError("the peer did not connect");
            break;
        }
        std::thread sender([&] { SendWhole(peer, burst); });
        times = UpdateUntilDelivered(count);
        sender.join();
        close(peer);
        FreeSocket(server);
        Async_FreeAll();
    }
    Report(state, times, count);
}

// A raw stream of 64 MB from a plain peer to a raw server's client, each
// read delivered as it came, at one update a sixtieth of a second: the rate
// a poll's share allows.
void BM_StreamToServerClient(benchmark::State& state)
{
    Setup();
    const int64_t size = 64 * kMegabyte;
    const std::vector<uint8_t> stream(size_t(size), 0x6B);
    BurstTimes times;
    int64_t updates = 0;
    for (auto _ : state) {
        const int port = FreePort();
        const int32_t server = Network_CreateServer(eSocketType_TCP, port, 8, true);
        const int peer = server < 0 ? -1 : ServerPeer(eSocketType_TCP, true, port);
        if (peer < 0) {
            state.SkipWithError("the peer did not connect");
            break;
        }
        std::thread sender([&] { SendWhole(peer, stream); });
        times = BurstTimes{};
        int64_t bytes = 0;
        updates = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto next = std::chrono::steady_clock::now();
        while (bytes < size && std::chrono::steady_clock::now() < until) {
            TimedUpdate(&times, &bytes);
            ++updates;
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        sender.join();
        close(peer);
        FreeSocket(server);
        Async_FreeAll();
    }
    state.counters["slowest_update_ms"] = times.slowest;
    state.counters["slowest_update_cpu_ms"] = times.slowestCpu;
    state.counters["MB_per_s"] = 64.0 / (double(updates) / 60.0);
}

// Frames that are no messages of their own from a plain peer to a
// WebSocket server's client, then one message: empty pings, or the
// one-byte fragments of that message.
void BM_FramesToServerClient(benchmark::State& state, bool pings)
{
    Setup();
    const int64_t count = state.range(0);
    std::vector<uint8_t> burst;
    for (int64_t i = 0; i < count; ++i) {
        if (pings)
            burst.insert(burst.end(), {0x89, 0x80, 1, 2, 3, 4});
        else
            burst.insert(burst.end(), {uint8_t(i == 0 ? 0x02 : 0x00), 0x81, 1, 2, 3, 4, uint8_t('f' ^ 1)});
    }
    burst.insert(burst.end(), {0x80, 0x81, 1, 2, 3, 4, uint8_t('e' ^ 1)});
    if (pings)
        burst[burst.size() - 7] = 0x82;
    BurstTimes times;
    for (auto _ : state) {
        const int port = FreePort();
        const int32_t server = Network_CreateServer(eSocketType_ws, port, 8, true);
        const int peer = server < 0 ? -1 : ServerPeer(eSocketType_ws, true, port);
        if (peer < 0) {
            state.SkipWithError("the peer did not connect");
            break;
        }
        std::thread sender([&] { SendWhole(peer, burst); });
        times = UpdateUntilDelivered(1);
        sender.join();
        close(peer);
        FreeSocket(server);
        Async_FreeAll();
    }
    Report(state, times, 1);
    state.counters.erase("us_per_packet");
    state.counters["us_per_frame"] = times.total * 1000.0 / double(count);
}

// The burst from a plain server to a client socket of the game's: a TCP
// socket past the framed handshake, or a raw WebSocket client past its upgrade.
void BM_BurstToClientSocket(benchmark::State& state, int32_t kind, bool pings)
{
    Setup();
    const int64_t count = state.range(0);
    std::vector<uint8_t> burst = kind == eSocketType_ws ? MessageBurst(pings ? 1 : count, false) : FramedBurst(count);
    // Empty pings ahead of one message.
    if (pings)
        burst.insert(burst.begin(), size_t(count) * 2, 0);
    for (int64_t i = 0; pings && i < count; ++i)
        burst[size_t(i) * 2] = 0x89;
    const int64_t packets = pings ? 1 : count;
    BurstTimes times;
    for (auto _ : state) {
        const int port = FreePort();
        const int listening = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listening, 1);
        std::atomic<bool> read{false};
        std::thread peer([&] {
            const int fd = accept(listening, nullptr, nullptr);
            if (kind == eSocketType_ws) {
                std::string head;
                char byte;
                while (head.find("\r\n\r\n") == std::string::npos && recv(fd, &byte, 1, 0) == 1)
                    head.push_back(byte);
                const size_t at = head.find("Sec-WebSocket-Key: ") + 19;
                const std::string answer = WebSocketUpgrade_Answer(head.substr(at, head.find("\r\n", at) - at));
                send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            } else {
                // The server's side of the framed handshake: the packets go over a framed connection.
                send(fd, kHandshakeGreeting, kHandshakeGreetingSize, MSG_NOSIGNAL);
                uint8_t answer[16];
                for (size_t got = 0; got < sizeof answer;) {
                    const ssize_t n = recv(fd, answer + got, sizeof answer - got, 0);
                    if (n <= 0)
                        break;
                    got += size_t(n);
                }
                uint8_t confirmation[12];
                WriteWord(confirmation, kHandshakeWordC);
                WriteWord(confirmation + 4, kHandshakeWordD);
                WriteWord(confirmation + 8, 12);
                send(fd, confirmation, sizeof confirmation, MSG_NOSIGNAL);
            }
            SendWhole(fd, burst);
            // Open until the burst has been read.
            while (!read)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            close(fd);
        });
        const int32_t id = Socket_AllocSlot();
        auto* client = new vxSocket(kind);
        g_SocketSlots[id].socket = client;
        client->id = id;
        client->AllocReceiveBuffer(kSocketReceiveBufferSize);
        const std::string url = kind == eSocketType_ws ? "ws://127.0.0.1:" + std::to_string(port) + "/" : "127.0.0.1";
        if (client->Connect(url.c_str(), port, kind != eSocketType_ws) != 0) {
            state.SkipWithError("no connection");
            read = true;
            close(listening);
            peer.join();
            break;
        }
        times = UpdateUntilDelivered(packets);
        read = true;
        FreeSocket(id);
        peer.join();
        close(listening);
        Async_FreeAll();
    }
    Report(state, times, packets);
}

// Three plain peers flood a datagram socket with 64-byte datagrams while
// 200 updates run.
void BM_FloodOfDatagrams(benchmark::State& state)
{
    Setup();
    BurstTimes times;
    for (auto _ : state) {
        const int port = FreePort();
        const int32_t id = Socket_AllocSlot();
        auto* target = new vxSocket(eSocketType_UDP);
        g_SocketSlots[id].socket = target;
        target->id = id;
        target->AllocReceiveBuffer(kSocketReceiveBufferSize);
        target->Open();
        host::SocketSetNonBlocking(target->handle, true);
        target->Bind(host::SocketBindAddress(uint16_t(port)));
        std::atomic<bool> stop{false};
        auto flood = [&] {
            const int out = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(uint16_t(port));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const uint8_t bytes[64] = {};
            while (!stop)
                sendto(out, bytes, sizeof bytes, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            close(out);
        };
        std::vector<std::thread> senders;
        for (int i = 0; i < 3; ++i)
            senders.emplace_back(flood);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        times = BurstTimes{};
        for (int update = 0; update < 200; ++update)
            TimedUpdate(&times);
        stop = true;
        for (std::thread& sender : senders)
            sender.join();
        FreeSocket(id);
        Async_FreeAll();
    }
    state.counters["slowest_update_ms"] = times.slowest;
    state.counters["slowest_update_cpu_ms"] = times.slowestCpu;
    state.counters["packets_per_update"] = double(times.delivered) / double(std::max<int64_t>(times.updates, 1));
    state.counters["us_per_packet"] = times.total * 1000.0 / double(std::max<int64_t>(times.delivered, 1));
}

// Makes room in the soft limit of descriptors for count more than the
// process holds now; false when the hard limit has no room for them.
bool RoomForDescriptors(int count)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    // What is open now is at most the highest descriptor in use.
    const int probe = dup(0);
    if (probe >= 0)
        close(probe);
    const rlim_t wanted = rlim_t(std::max(probe, 0) + count + 64);
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        return false;
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

std::string HandshakeAnswer()
{
    uint8_t answer[16] = {};
    WriteWord(answer, kHandshakeWordA);
    WriteWord(answer + 4, kHandshakeWordB);
    WriteWord(answer + 8, 16);
    return std::string(reinterpret_cast<const char*>(answer), sizeof answer);
}

// The server's clients past their handshake.
int ConnectedClients()
{
    int count = 0;
    for (const SocketSlot& slot : g_SocketSlots)
        count += slot.inUse && slot.serverClient && slot.socket->state == kSocketStateConnected ? 1 : 0;
    return count;
}

// Plain peers of a framed server at the port, all past their handshake;
// empty when they did not all get there within ten seconds.
std::vector<int> FramedServerPeers(int port, int count)
{
    std::vector<int> fds;
    for (int i = 0; i < count; ++i)
        fds.push_back(Connected(port));
    std::vector<std::string> got(static_cast<size_t>(count));
    std::vector<bool> answered(size_t(count), false);
    const std::string greeting(kHandshakeGreeting, kHandshakeGreetingSize);
    const std::string answer = HandshakeAnswer();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ConnectedClients() < count && std::chrono::steady_clock::now() < until) {
        Network_Update();
        Async_FreeAll();
        for (size_t i = 0; i < fds.size(); ++i) {
            char bytes[64];
            const ssize_t n = answered[i] ? 0 : recv(fds[i], bytes, sizeof bytes, MSG_DONTWAIT);
            if (n > 0)
                got[i].append(bytes, size_t(n));
            if (!answered[i] && got[i].size() >= greeting.size()) {
                send(fds[i], answer.data(), answer.size(), MSG_NOSIGNAL);
                answered[i] = true;
            }
        }
    }
    if (ConnectedClients() == count)
        return fds;
    for (int fd : fds)
        close(fd);
    return {};
}

// A framed server at a free port with count plain peers past their
// handshake (*server its id); none when they did not all get there.
std::vector<int> JoinedPeers(int count, int32_t* server)
{
    const int port = FreePort();
    *server = Network_CreateServer(eSocketType_TCP, port, count, false);
    return *server < 0 ? std::vector<int>{} : FramedServerPeers(port, count);
}

// Framed packets of 13 bytes: the peer's number, the packet's number and five bytes more.
std::vector<uint8_t> NumberedBurst(uint32_t peer, int count)
{
    std::vector<uint8_t> bytes(size_t(count) * 25, uint8_t('p'));
    for (int i = 0; i < count; ++i) {
        uint8_t* packet = bytes.data() + size_t(i) * 25;
        WriteWord(packet, kFramedMagic);
        WriteWord(packet + 4, kFramedHeaderSize);
        WriteWord(packet + 8, 13);
        WriteWord(packet + 12, peer);
        WriteWord(packet + 16, uint32_t(i));
    }
    return bytes;
}

// Sends each peer's bytes to it, the peers taken in turn on a few threads,
// each peer as fast as the engine reads.
class Flood {
public:
    Flood(const std::vector<int>& fds, std::vector<std::vector<uint8_t>> bytes) : m_bytes(std::move(bytes))
    {
        constexpr size_t kThreads = 4;
        for (size_t t = 0; t < kThreads; ++t) {
            m_threads.emplace_back([this, &fds, t] {
                std::vector<size_t> sent(fds.size(), 0);
                bool left = true;
                while (left && !m_stop) {
                    left = false;
                    bool moved = false;
                    for (size_t i = t; i < fds.size(); i += kThreads) {
                        const std::vector<uint8_t>& mine = m_bytes[i];
                        if (sent[i] == mine.size())
                            continue;
                        const ssize_t n = send(fds[i], mine.data() + sent[i], mine.size() - sent[i],
                                               MSG_DONTWAIT | MSG_NOSIGNAL);
                        if (n > 0) {
                            sent[i] += size_t(n);
                            moved = true;
                        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                            sent[i] = mine.size();
                        }
                        left = left || sent[i] < mine.size();
                    }
                    if (!moved)
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });
        }
    }
    ~Flood()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    std::vector<std::vector<uint8_t>> m_bytes;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false};
};

// The numbered packets of one update's data events, in the order they were
// made: each must be the next of its peer.
struct NumberCheck {
    explicit NumberCheck(int peers) : next(size_t(peers), 0) { }
    void Check()
    {
        int32_t last = 0, capacity = 0;
        Buffer_Count(&last, &capacity);
        for (int32_t handle = 0; handle <= last; ++handle) {
            const IBuffer* buffer = Buffer_Get(handle);
            if (!buffer)
                continue;
            const uint32_t peer = buffer->size == 13 ? ReadWord(buffer->data) : UINT32_MAX;
            if (peer >= next.size() || ReadWord(buffer->data + 4) != next[peer]) {
                ++wrong;
                continue;
            }
            ++next[peer];
        }
    }
    std::vector<uint32_t> next;
    int64_t wrong = 0;
};

// Peers of one framed server, each flooding it with numbered packets.
void BM_ManyFloodingPeers(benchmark::State& state)
{
    Setup();
    const int peers = int(state.range(0));
    const int packets = int(state.range(1));
    if (!RoomForDescriptors(2 * peers)) {
        state.SkipWithError("the descriptor limit has no room for the peers");
        return;
    }
    BurstTimes times;
    NumberCheck check(peers);
    for (auto _ : state) {
        int32_t server = -1;
        const std::vector<int> fds = JoinedPeers(peers, &server);
        if (fds.empty()) {
            state.SkipWithError("the peers did not connect");
            break;
        }
        std::vector<std::vector<uint8_t>> bytes;
        for (int i = 0; i < peers; ++i)
            bytes.push_back(NumberedBurst(uint32_t(i), packets));
        times = BurstTimes{};
        check = NumberCheck(peers);
        {
            const Flood flood(fds, std::move(bytes));
            const int64_t count = int64_t(peers) * packets;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (times.delivered < count && std::chrono::steady_clock::now() < until)
                TimedUpdate(&times, nullptr, [&] { check.Check(); });
        }
        for (int fd : fds)
            close(fd);
        FreeSocket(server);
        Async_FreeAll();
    }
    int64_t inOrder = 0;
    for (uint32_t next : check.next)
        inOrder += next;
    if (check.wrong != 0 || inOrder != int64_t(peers) * packets)
        state.SkipWithError("a packet was lost, changed or out of its order");
    state.counters["slowest_update_ms"] = times.slowest;
    state.counters["slowest_update_cpu_ms"] = times.slowestCpu;
    state.counters["median_update_cpu_ms"] = times.CpuWithin(0.5);
    state.counters["p99_update_cpu_ms"] = times.CpuWithin(0.99);
    state.counters["updates"] = double(times.updates);
    state.counters["packets_per_update"] = double(times.delivered) / double(std::max<int64_t>(times.updates, 1));
}

// 3.6 MB of empty framed packets (12 bytes each) from one peer wait for a
// framed server's client: the first update's processor time, and the
// slowest of those that deliver the rest.
void BM_FirstUpdateOfABurst(benchmark::State& state)
{
    Setup();
    constexpr int kPackets = 300000;
    std::vector<uint8_t> burst(size_t(kPackets) * 12);
    for (int i = 0; i < kPackets; ++i) {
        WriteWord(burst.data() + size_t(i) * 12, kFramedMagic);
        WriteWord(burst.data() + size_t(i) * 12 + 4, kFramedHeaderSize);
        WriteWord(burst.data() + size_t(i) * 12 + 8, 0);
    }
    double first = 0, firstCpu = 0;
    BurstTimes times;
    for (auto _ : state) {
        const int port = FreePort();
        const int32_t server = Network_CreateServer(eSocketType_TCP, port, 8, false);
        const int peer = server < 0 ? -1 : ServerPeer(eSocketType_TCP, false, port);
        if (peer < 0) {
            state.SkipWithError("the peer did not connect");
            break;
        }
        // A connection whose window has grown as a busy one's does: the whole burst waits before the first update.
        for (const SocketSlot& slot : g_SocketSlots) {
            const int size = 4 << 20;
            if (slot.inUse && slot.serverClient)
                setsockopt(slot.socket->handle, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        }
        std::thread sender([&] { SendWhole(peer, burst); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        times = BurstTimes{};
        TimedUpdate(&times);
        first = times.slowest;
        firstCpu = times.slowestCpu;
        times.slowest = times.slowestCpu = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (times.delivered < kPackets && std::chrono::steady_clock::now() < until)
            TimedUpdate(&times);
        sender.join();
        close(peer);
        FreeSocket(server);
        Async_FreeAll();
    }
    if (times.delivered != kPackets)
        state.SkipWithError("not every packet was delivered");
    state.counters["first_update_ms"] = first;
    state.counters["first_update_cpu_ms"] = firstCpu;
    state.counters["slowest_later_update_cpu_ms"] = times.slowestCpu;
    state.counters["updates"] = double(times.updates);
}

// A real client's side of a framed server's handshake, or of a WebSocket
// server's upgrade and handshake; true when it got in before the deadline.
bool RealClientGetsIn(int fd, int32_t kind, std::chrono::steady_clock::time_point until)
{
    auto readSome = [&](size_t count) {
        std::string got;
        while (got.size() < count && std::chrono::steady_clock::now() < until) {
            pollfd entry{fd, POLLIN, 0};
            if (poll(&entry, 1, 10) != 1)
                continue;
            char bytes[512];
            const ssize_t n = recv(fd, bytes, std::min(sizeof bytes, count - got.size()), 0);
            if (n <= 0)
                break;
            got.append(bytes, size_t(n));
        }
        return got;
    };
    const std::string answer = HandshakeAnswer();
    if (kind != eSocketType_ws) {
        if (readSome(kHandshakeGreetingSize).size() != size_t(kHandshakeGreetingSize))
            return false;
        send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        return readSome(kHandshakeConfirmationSize).size() == size_t(kHandshakeConfirmationSize);
    }
    const std::string request = "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                                "dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
        const std::string byte = readSome(1);
        if (byte.empty())
            return false;
        head += byte;
    }
    // The greeting in an unmasked binary frame, then the answer in a masked one.
    if (readSome(2 + kHandshakeGreetingSize).size() != size_t(2 + kHandshakeGreetingSize))
        return false;
    std::string frame = {char(0x82), char(0x80 | 16), 1, 2, 3, 4};
    for (size_t i = 0; i < answer.size(); ++i)
        frame.push_back(char(answer[i] ^ frame[2 + i % 4]));
    send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    return readSome(2 + kHandshakeConfirmationSize).size() == size_t(2 + kHandshakeConfirmationSize);
}

// Peers that open a connection to a server of 20 places and never finish
// its handshake, then a real client, at sixty updates a second: the seconds
// until the client is in.
void BM_RealClientBehindUnfinishedHandshakes(benchmark::State& state, int32_t kind)
{
    Setup();
    const int squatters = int(state.range(0));
    if (!RoomForDescriptors(2 * squatters + 8)) {
        state.SkipWithError("the descriptor limit has no room for the peers");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const int port = FreePort();
        const int32_t server = Network_CreateServer(kind, port, 20, false);
        if (server < 0) {
            state.SkipWithError("no server");
            break;
        }
        std::vector<int> fds;
        for (int i = 0; i < squatters; ++i)
            fds.push_back(Connected(port));
        for (int i = 0; i < 10; ++i)
            Network_Update();
        std::atomic<bool> done{false}, inside{false};
        const auto start = std::chrono::steady_clock::now();
        std::thread client([&] {
            const int fd = Connected(port);
            inside = RealClientGetsIn(fd, kind, start + std::chrono::seconds(90));
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            done = true;
            close(fd);
        });
        auto next = std::chrono::steady_clock::now();
        while (!done) {
            Network_Update();
            Async_FreeAll();
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        client.join();
        if (!inside)
            state.SkipWithError("the real client did not get in");
        for (int fd : fds)
            close(fd);
        FreeSocket(server);
        Async_FreeAll();
    }
    state.counters["seconds_to_get_in"] = seconds;
}

// Peers of a raw server that each send 6 MB and then stay connected and
// idle: the heap the network holds once the burst was delivered, and once
// the peers have been idle for two seconds of updates.
void BM_IdleMemoryAfterABurst(benchmark::State& state)
{
    Setup();
    constexpr int kPeers = 60;
    const int64_t each = 6 * kMegabyte;
    if (!RoomForDescriptors(2 * kPeers)) {
        state.SkipWithError("the descriptor limit has no room for the peers");
        return;
    }
    double afterBurst = 0, idle = 0;
    for (auto _ : state) {
        Async_FreeAll();
        const int64_t before = host::Memory_HeapInUseBytes();
        const int port = FreePort();
        const int32_t server = Network_CreateServer(eSocketType_TCP, port, kPeers, true);
        std::vector<int> fds;
        for (int i = 0; i < kPeers && server >= 0; ++i)
            fds.push_back(Connected(port));
        std::vector<std::vector<uint8_t>> bytes(size_t(kPeers), std::vector<uint8_t>(size_t(each), 0x5D));
        BurstTimes times;
        int64_t delivered = 0;
        {
            const Flood flood(fds, std::move(bytes));
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (delivered < each * kPeers && std::chrono::steady_clock::now() < until)
                TimedUpdate(&times, &delivered);
        }
        if (delivered != each * kPeers) {
            state.SkipWithError("not every byte was delivered");
            break;
        }
        afterBurst = double(host::Memory_HeapInUseBytes() - before);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until) {
            TimedUpdate(&times);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        idle = double(host::Memory_HeapInUseBytes() - before);
        for (int fd : fds)
            close(fd);
        FreeSocket(server);
        Async_FreeAll();
    }
    state.counters["heap_after_burst_MB"] = afterBurst / double(kMegabyte);
    state.counters["heap_idle_MB"] = idle / double(kMegabyte);
    state.counters["heap_idle_KiB_per_client"] = idle / 1024.0 / kPeers;
}

// The median, the 99th percentile and the slowest of the processor times, as counters.
void ReportCpus(benchmark::State& state, std::vector<double> cpus)
{
    if (cpus.empty())
        return;
    std::sort(cpus.begin(), cpus.end());
    state.counters["median_update_cpu_ms"] = cpus[cpus.size() / 2];
    state.counters["p99_update_cpu_ms"] = cpus[cpus.size() * 99 / 100];
    state.counters["slowest_update_cpu_ms"] = cpus.back();
    state.counters["updates"] = double(cpus.size());
}

// Peers of a framed server that each send their part of one update's share
// of packets and half-close: the processor time of each update from the
// burst until every client has gone.
void BM_HalfClosingPeers(benchmark::State& state)
{
    Setup();
    const int peers = int(state.range(0));
    const int packets = kPacketsPerPoll / peers;
    if (!RoomForDescriptors(2 * peers)) {
        state.SkipWithError("the descriptor limit has no room for the peers");
        return;
    }
    std::vector<double> cpus;
    for (auto _ : state) {
        int32_t server = -1;
        const std::vector<int> fds = JoinedPeers(peers, &server);
        if (fds.empty()) {
            state.SkipWithError("the peers did not connect");
            break;
        }
        for (int i = 0; i < peers; ++i) {
            SendWhole(fds[size_t(i)], NumberedBurst(uint32_t(i), packets));
            shutdown(fds[size_t(i)], SHUT_WR);
        }
        int64_t delivered = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((delivered < int64_t(peers) * packets || ConnectedClients() > 0) &&
               std::chrono::steady_clock::now() < until) {
            const int32_t before = LiveBuffers();
            const double start = ThreadMilliseconds();
            Network_Update();
            cpus.push_back(ThreadMilliseconds() - start);
            delivered += LiveBuffers() - before;
            // The game has seen the update's events.
            Async_FreeAll();
        }
        if (delivered != int64_t(peers) * packets || ConnectedClients() > 0)
            state.SkipWithError("not every packet was delivered, or a client stayed");
        for (int fd : fds)
            close(fd);
        FreeSocket(server);
        Async_FreeAll();
    }
    ReportCpus(state, cpus);
}

// Updates at sixty a second, the events of each seen before the next: the
// processor time of each that comes after the first span.
std::vector<double> UpdatesAtSixty(std::chrono::seconds untimed, std::chrono::seconds timed)
{
    std::vector<double> cpus;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + untimed + timed;
    for (auto next = start; next < end; next += std::chrono::microseconds(16667)) {
        const double cpuStart = ThreadMilliseconds();
        Network_Update();
        const double cpu = ThreadMilliseconds() - cpuStart;
        if (std::chrono::steady_clock::now() >= start + untimed)
            cpus.push_back(cpu);
        Async_FreeAll();
        std::this_thread::sleep_until(next);
    }
    return cpus;
}

// Idle clients past their handshake on one framed server beside peers that
// flood a second one with connections that never finish: the processor
// time of each update, at sixty a second, once the flood has filled the
// servers' bound of unfinished clients and churns through it.
void BM_EstablishedBesideAFlood(benchmark::State& state)
{
    Setup();
    const int established = int(state.range(0));
    constexpr int kFlood = 300;
    if (!RoomForDescriptors(2 * established + kFlood)) {
        state.SkipWithError("the descriptor limit has no room for the peers");
        return;
    }
    std::vector<double> cpus;
    for (auto _ : state) {
        int32_t server = -1;
        const std::vector<int> fds = JoinedPeers(established, &server);
        const int floodPort = FreePort();
        const int32_t flooded = Network_CreateServer(eSocketType_TCP, floodPort, kServerMaxClients, false);
        if (fds.empty() || flooded < 0) {
            state.SkipWithError("the peers did not connect");
            break;
        }
        floodpeer::FloodProcess flood({floodPort}, kFlood, 0);
        cpus = UpdatesAtSixty(std::chrono::seconds(3), std::chrono::seconds(3));
        flood.Stop();
        for (int fd : fds)
            close(fd);
        FreeSocket(server);
        FreeSocket(flooded);
        Async_FreeAll();
    }
    ReportCpus(state, cpus);
}

// Peers that flood one framed server, or several, with connections that
// never finish: the processor time of each update, at sixty a second, from
// the first second on.
void BM_UpdateUnderAFlood(benchmark::State& state)
{
    Setup();
    const int servers = int(state.range(0));
    constexpr int kFlood = 3000;
    std::vector<double> cpus;
    for (auto _ : state) {
        std::vector<int> ports;
        for (int i = 0; i < servers; ++i) {
            ports.push_back(FreePort());
            if (Network_CreateServer(eSocketType_TCP, ports.back(), kServerMaxClients, false) < 0) {
                state.SkipWithError("no server");
                return;
            }
        }
        floodpeer::FloodProcess flood(ports, kFlood / servers, 0);
        cpus = UpdatesAtSixty(std::chrono::seconds(1), std::chrono::seconds(5));
        flood.Stop();
        for (int32_t id = 0; id < kSocketSlotCount; ++id)
            FreeSocket(id);
        Async_FreeAll();
    }
    ReportCpus(state, cpus);
}

// Connections queued at each of several raw servers before an update: what
// the first update accepts, all servers together, and its processor time.
void BM_FirstUpdateOfFloodedRawServers(benchmark::State& state)
{
    Setup();
    const int servers = int(state.range(0));
    constexpr int kEach = 140;
    if (!RoomForDescriptors(2 * servers * kEach)) {
        state.SkipWithError("the descriptor limit has no room for the peers");
        return;
    }
    double accepted = 0, cpu = 0;
    for (auto _ : state) {
        std::vector<int32_t> ids;
        std::vector<int> fds;
        for (int i = 0; i < servers; ++i) {
            const int port = FreePort();
            ids.push_back(Network_CreateServer(eSocketType_TCP, port, kServerMaxClients, true));
            for (int peer = 0; peer < kEach; ++peer)
                fds.push_back(Connected(port));
        }
        auto queued = [&] {
            int64_t sum = 0;
            for (int32_t id : ids)
                sum += std::max<int64_t>(host::SocketAcceptQueue(Socket_Get(id)->handle), 0);
            return sum;
        };
        const int64_t before = queued();
        const double start = ThreadMilliseconds();
        Network_Update();
        cpu = ThreadMilliseconds() - start;
        accepted = double(before - queued());
        Async_FreeAll();
        for (int fd : fds)
            close(fd);
        for (int32_t id : ids)
            FreeSocket(id);
        Async_FreeAll();
    }
    state.counters["accepted_first_update"] = accepted;
    state.counters["first_update_cpu_ms"] = cpu;
}

int64_t g_FrozenNow = 0;
int64_t FrozenClock()
{
    return g_FrozenNow;
}

// A reliable datagram socket of the table on a port the system chose.
int32_t ReliableSocket(int* port)
{
    const int32_t id = Socket_AllocSlot();
    auto* socket = new vxSocket(eSocketType_UDP);
    g_SocketSlots[id].socket = socket;
    socket->id = id;
    socket->AllocReceiveBuffer(kSocketReceiveBufferSize);
    socket->Open();
    socket->Bind(host::SocketBindAddress(0));
    socket->reliable = true;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(socket->handle, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return id;
}

// Datagrams pending to a peer that has gone, then 254 to a live reliable
// socket, which acknowledges them in one datagram: the processor time of
// the 40 updates that take them and the acknowledgement, on a clock that
// stands still (no resend falls among them).
void BM_AcknowledgementBesidePendingToAGonePeer(benchmark::State& state)
{
    Setup();
    const int pending = int(state.range(0));
    g_ReliableClock = FrozenClock;
    const uint8_t payload[16] = {};
    double total = 0, slowest = 0;
    for (auto _ : state) {
        int portA = 0, portB = 0;
        const int32_t a = ReliableSocket(&portA);
        const int32_t b = ReliableSocket(&portB);
        const int gone = FreePort();
        for (int i = 0; i < pending; ++i)
            Network_SendUDP(a, "127.0.0.1", gone, payload, sizeof payload, true);
        for (int i = 0; i < kReliableAckMost; ++i)
            Network_SendUDP(a, "127.0.0.1", portB, payload, sizeof payload, true);
        total = slowest = 0;
        for (int update = 0; update < 40; ++update) {
            const double start = ThreadMilliseconds();
            Network_Update();
            const double cpu = ThreadMilliseconds() - start;
            total += cpu;
            slowest = std::max(slowest, cpu);
            Async_FreeAll();
        }
        FreeSocket(a);
        FreeSocket(b);
        Reliable_FreeAll();
        Async_FreeAll();
    }
    g_ReliableClock = Timing_Microseconds;
    state.counters["updates_cpu_ms"] = total;
    state.counters["slowest_update_cpu_ms"] = slowest;
}

// One datagram pending for each of 500 sockets, sent after those pending to
// a gone peer; then the 500 sockets go.
void BM_FreeReliableSocketsBesidePending(benchmark::State& state)
{
    Setup();
    const int pending = int(state.range(0));
    constexpr int32_t kSockets = 500, kGonePeersSocket = kSocketSlotCount - 1;
    const uint8_t payload[16] = {};
    const int gone = FreePort();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < pending; ++i)
            Reliable_Send(kGonePeersSocket, "127.0.0.1", gone, payload, sizeof payload);
        for (int32_t id = 0; id < kSockets; ++id)
            Reliable_Send(id, "127.0.0.1", gone, payload, sizeof payload);
        state.ResumeTiming();
        for (int32_t id = 0; id < kSockets; ++id)
            Reliable_ForgetSocket(id);
        state.PauseTiming();
        Reliable_FreeAll();
        Async_FreeAll();
        state.ResumeTiming();
    }
}

// 2,000 datagrams pending to a peer that has gone, named by this machine's
// name (which its hosts file gives) or by the dotted address, all resent in
// one update: the processor time of that update.
void BM_ResendToNameOrAddress(benchmark::State& state)
{
    Setup();
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    const char* host = state.range(0) != 0 ? name : "127.0.0.1";
    g_ReliableClock = FrozenClock;
    const uint8_t payload[16] = {};
    double total = 0;
    for (auto _ : state) {
        int port = 0;
        const int32_t a = ReliableSocket(&port);
        const int gone = FreePort();
        for (int i = 0; i < 2000; ++i) {
            if (Network_SendUDP(a, host, gone, payload, sizeof payload, true) != int32_t(sizeof payload))
                state.SkipWithError("the host does not resolve");
        }
        g_FrozenNow += 3100000;
        const double start = ThreadMilliseconds();
        Network_Update();
        total += ThreadMilliseconds() - start;
        FreeSocket(a);
        Reliable_FreeAll();
        Async_FreeAll();
    }
    g_ReliableClock = Timing_Microseconds;
    state.counters["update_cpu_ms"] = total / double(state.iterations());
}

// 150,000 numbers counted up, then 20,000 more: picked as multiples of the
// bucket count the table has by then, or counted on.
void BM_ReceiptOfPickedNumbers(benchmark::State& state)
{
    const bool picked = state.range(0) != 0;
    constexpr uint32_t kFirst = 150000, kMore = 20000;
    for (auto _ : state) {
        state.PauseTiming();
        ReliableReceived received;
        for (uint32_t number = 1; number <= kFirst; ++number)
            ReliableReceived_Record(&received, number, 0, 1);
        const auto buckets = uint32_t(received.known.bucket_count());
        state.ResumeTiming();
        for (uint32_t k = 1; k <= kMore; ++k)
            ReliableReceived_Record(&received, picked ? k * buckets : kFirst + k, 0, 2);
        state.PauseTiming();
        received = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMore);
}

}  // namespace

BENCHMARK_CAPTURE(BM_BurstToServerClient, framed, eSocketType_TCP, false)
    ->Arg(62500)
    ->Arg(100000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BurstToServerClient, websocket, eSocketType_ws, true)
    ->Arg(62500)
    ->Arg(100000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamToServerClient)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FramesToServerClient, pings, true)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FramesToServerClient, fragments, false)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BurstToClientSocket, websocket_pings, eSocketType_ws, true)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BurstToClientSocket, tcp, eSocketType_TCP, false)
    ->Arg(62500)
    ->Arg(100000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BurstToClientSocket, websocket, eSocketType_ws, false)
    ->Arg(62500)
    ->Arg(100000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodOfDatagrams)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstUpdateOfABurst)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyFloodingPeers)->Args({20, 5000})->Args({200, 2500})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealClientBehindUnfinishedHandshakes, framed, eSocketType_TCP)
    ->Arg(300)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealClientBehindUnfinishedHandshakes, websocket, eSocketType_ws)
    ->Arg(300)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleMemoryAfterABurst)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalfClosingPeers)->Arg(20)->Arg(200)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EstablishedBesideAFlood)->Arg(70)->Arg(700)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateUnderAFlood)->Arg(1)->Arg(4)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstUpdateOfFloodedRawServers)->Arg(7)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AcknowledgementBesidePendingToAGonePeer)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FramedPackets)->Arg(64)->Arg(65536);
BENCHMARK(BM_PlainSendReceive)->Arg(64)->Arg(65536);
BENCHMARK(BM_UnpackFrames);
BENCHMARK(BM_MemcpyFrames);
BENCHMARK(BM_PacketInPieces)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_MessageOfFragments)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_DrainAtSixtyPolls)->UseRealTime()->Iterations(120);
BENCHMARK(BM_SendBehind200MB)->Iterations(50);
BENCHMARK(BM_UpdateWithTwentyStalledClients);
BENCHMARK(BM_MemoryOfAStalledClient)->Iterations(1);
BENCHMARK(BM_FreeReliableSocketsBesidePending)->Arg(2000)->Arg(20000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResendToNameOrAddress)->ArgName("by_name")->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptOfPickedNumbers)->ArgName("picked")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
