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
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Files/Base/Checksum.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/Buffer/Buffer_Register.h"
#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/Function/Network/Network_Register.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Networking/Network_CreateServer.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Network_Update.h"
#include "Files/Networking/Socket/Outgoing.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/WebSocket/WebSocket_Frame.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "host/net/Socket.h"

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

}  // namespace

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

BENCHMARK_MAIN();
