// Sockets through a loopback pair, in one thread:
// - framed packets of 64 B and 64 KiB written by one engine socket and read,
//   split and delivered (a buffer and a Networking event each) by another,
//   next to a plain send and recv loop of the same bytes on the same sockets;
//   packets/s and bytes/s (goal: 0.8 of the plain loop at 64 KiB);
// - unpacking unmasked 4 KiB WebSocket frames, next to memcpy of the same bytes.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/WebSocket/WebSocket_Frame.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

void Setup()
{
    static const bool ready = [] {
        MemoryManager_Init();
        g_pGlobalContainer = new GCObjectContainer();
        static DummyConsole quiet;
        g_pDebugConsole = &quiet;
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
    for (auto _ : state) {
        pair.writer.WritePacket(payload.data(), int32_t(payload.size()));
        // Until the whole packet is in: something read and nothing left pending.
        while (!pair.reader.ReadStream(nullptr) || pair.reader.pendingPackets.used != 0) {
        }
        ++packets;
        if (packets % kPacketsPerFrame == 0)
            Async_FreeAll();
    }
    Async_FreeAll();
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

}  // namespace

BENCHMARK(BM_FramedPackets)->Arg(64)->Arg(65536);
BENCHMARK(BM_PlainSendReceive)->Arg(64)->Arg(65536);
BENCHMARK(BM_UnpackFrames);
BENCHMARK(BM_MemcpyFrames);

BENCHMARK_MAIN();
