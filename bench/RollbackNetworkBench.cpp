// Input messages between two running endpoints on loopback, in one thread:
// each frame both queue an input and take in the other's message (decoded,
// acknowledged, an event posted), next to a plain sendto and recvfrom loop
// of datagrams of the same bytes on two plain sockets, timed alternately in
// one loop (goal: at least half the plain loop's rate).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "host/net/Socket.h"
#include "multiplayer/lib/network/Udp.h"
#include "multiplayer/lib/network/UdpProtocol.h"

namespace {

// Two stations, each a Udp socket feeding a UdpProtocol endpoint through its own poll list, are
// attached to each other's ports and polled until both are running. Each benchmark iteration then
// times 64 frames through them and 64 rounds through two plain sockets, adding each half to its
// own total. The reported rates and their ratio come from those totals, not from the library's
// iteration time. One thread drives both sides, so a station takes in datagrams only while its own
// sinks are polled.
constexpr uint8_t kLoopback[4] = {127, 0, 0, 1};
constexpr int32_t kFramesPerRound = 64;

class Station : public Udp::Callbacks {
public:
    Station() { udp.Attach(0, &poll, this); }
    void OnMessage(const host::SocketAddressV4& from, const uint8_t* data, int32_t length) override
    {
        if (endpoint.Accepts(from, data, length))
            endpoint.Receive(data, length);
    }
    // Polls until a datagram came in, then takes the events.
    void Take()
    {
        // The loop ends only when the counter moves, so the other station must have sent before
        // this is called.
        const uint32_t before = udp.packets_received;
        while (udp.packets_received == before) {
            for (IPollSink* sink : poll)
                sink->OnPoll();
        }
        UdpProtocolEvent event;
        while (endpoint.NextEvent(&event))
            benchmark::DoNotOptimize(event);
    }

    // Members are destroyed in reverse order, so the list outlives the socket and the endpoint,
    // which both hold its address.
    PollList poll;
    Udp udp;
    UdpProtocol endpoint;
    ConnectStatus status[UDP_MSG_MAX_PLAYERS] = {};
};

GameInput Input(int32_t frame)
{
    GameInput input;
    // The low byte changes every frame, so consecutive inputs differ: frame 300 gives 44 and 37.
    const uint8_t bits[2] = {uint8_t(frame), uint8_t(frame >> 3)};
    input.Reset(bits, 2);
    input.generation = 0;
    input.frame = frame;
    return input;
}

struct PlainSocket {
    PlainSocket()
    {
        // Port 0 lets the system choose a free port, so the address can be read back only after
        // the bind.
        handle = host::SocketOpenDatagram();
        host::SocketBind(handle, host::SocketBindAddress(0));
        host::SocketLocalName(handle, &address);
    }
    ~PlainSocket() { host::SocketClose(handle); }
    host::SocketHandle handle;
    host::SocketAddressV4 address;
};

// A steady-state input message: two frames, a changed bit in each.
std::vector<uint8_t> TypicalMessage()
{
    UdpMsg msg = UdpMsg_Make(UdpMsgType::Input);
    msg.u.input.input_size = 2;
    msg.u.input.num_bits = 2 * 11;
    std::vector<uint8_t> bytes(UDP_MSG_MAX_SIZE);
    // Cut to the length written, because the plain loop sends the vector's whole size.
    bytes.resize(size_t(UdpMsg_Write(msg, bytes.data())));
    return bytes;
}

void BM_InputMessagesBesidePlainDatagrams(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    host::SocketSetBindAddress(kLoopback);
    Station a;
    Station b;
    a.endpoint.Attach(&a.udp, &a.poll, 0, kLoopback, b.udp.Port(), a.status, 0, 2);
    b.endpoint.Attach(&b.udp, &b.poll, 0, kLoopback, a.udp.Port(), b.status, 0, 2);
    a.endpoint.StartSync();
    b.endpoint.StartSync();
    while (a.endpoint.CurrentState() != UdpProtocol::State::Running ||
           b.endpoint.CurrentState() != UdpProtocol::State::Running) {
        for (IPollSink* sink : a.poll)
            sink->OnPoll();
        for (IPollSink* sink : b.poll)
            sink->OnPoll();
    }
    PlainSocket first;
    PlainSocket second;
    const std::vector<uint8_t> datagram = TypicalMessage();
    std::vector<uint8_t> received(2048);

    Clock::duration endpoints{};
    Clock::duration plain{};
    // Runs on across iterations, so the endpoints see consecutive frame numbers for the whole
    // benchmark.
    int32_t frame = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int32_t i = 0; i < kFramesPerRound; ++i, ++frame) {
            // Both sides queue before either takes, since Take spins until a datagram arrives.
            a.endpoint.QueueInput(Input(frame));
            b.endpoint.QueueInput(Input(frame));
            b.Take();
            a.Take();
        }
        const auto middle = Clock::now();
        for (int32_t i = 0; i < kFramesPerRound; ++i) {
            host::SocketSendTo(first.handle, datagram.data(), int(datagram.size()), 0, second.address);
            host::SocketSendTo(second.handle, datagram.data(), int(datagram.size()), 0, first.address);
            host::SocketReceiveFrom(second.handle, received.data(), int(received.size()), 0, nullptr);
            host::SocketReceiveFrom(first.handle, received.data(), int(received.size()), 0, nullptr);
        }
        const auto end = Clock::now();
        endpoints += middle - start;
        plain += end - middle;
    }
    // One message each way per frame: 128 per iteration in either half, so the ratio equals plain
    // time over endpoint time.
    const double messages = 2.0 * kFramesPerRound * double(state.iterations());
    const double endpointRate = messages / std::chrono::duration<double>(endpoints).count();
    const double plainRate = messages / std::chrono::duration<double>(plain).count();
    state.counters["endpoint_msgs_per_s"] = endpointRate;
    state.counters["plain_msgs_per_s"] = plainRate;
    state.counters["ratio_goal_0.5"] = endpointRate / plainRate;
    const uint8_t any[4] = {0, 0, 0, 0};
    host::SocketSetBindAddress(any);
}
BENCHMARK(BM_InputMessagesBesidePlainDatagrams);

}  // namespace

BENCHMARK_MAIN();
