// The saved-state checksum over a 1 MB state beside zlib's adler32 of the
// same bytes, timed alternately in one loop (goal: at most 1.5 times its
// time), and an input queue storing and giving one frame (goal: under 200 ns
// a frame), with the input there in time and with it predicted first.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "multiplayer/lib/InputQueue.h"
#include "multiplayer/lib/Sync_Checksum.h"

namespace {

constexpr size_t kStateBytes = size_t(1) << 20;

const std::vector<uint8_t>& State()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> made(kStateBytes);
        uint32_t x = 12345;
        for (uint8_t& b : made) {
            x = x * 1664525u + 1013904223u;
            b = uint8_t(x >> 24);
        }
        return made;
    }();
    return bytes;
}

void BM_ChecksumBesideAdler32(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<uint8_t>& bytes = State();
    Clock::duration ours{};
    Clock::duration theirs{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(Sync_Checksum(bytes.data(), int32_t(bytes.size())));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(adler32(1, bytes.data(), uInt(bytes.size())));
        const auto end = Clock::now();
        ours += middle - start;
        theirs += end - middle;
    }
    const double seconds = std::chrono::duration<double>(ours).count();
    state.counters["checksum_GBps"] = double(kStateBytes) * double(state.iterations()) / seconds / 1e9;
    state.counters["adler32_GBps"] = double(kStateBytes) * double(state.iterations()) /
        std::chrono::duration<double>(theirs).count() / 1e9;
    state.counters["ratio_goal_1.5"] = seconds / std::chrono::duration<double>(theirs).count();
}
BENCHMARK(BM_ChecksumBesideAdler32);

GameInput Input(int32_t frame)
{
    GameInput input;
    const uint8_t bits[2] = {uint8_t(frame), uint8_t(frame >> 8)};
    input.Reset(bits, 2);
    input.generation = 0;
    input.frame = frame;
    return input;
}

// A local player's queue: the input is stored two frames ahead and read back.
void BM_InputQueueConfirmed(benchmark::State& state)
{
    InputQueue queue;
    queue.Configure(0, 2);
    queue.SetFrameDelay(2);
    int32_t frame = 0;
    GameInput read;
    for (auto _ : state) {
        benchmark::DoNotOptimize(queue.PushInput(Input(frame)));
        benchmark::DoNotOptimize(queue.InputForFrame(0, frame, &read));
        ++frame;
    }
    state.SetLabel("ns per frame");
}
BENCHMARK(BM_InputQueueConfirmed);

// A remote player's queue: the frame is predicted, then its input arrives.
void BM_InputQueuePredicted(benchmark::State& state)
{
    InputQueue queue;
    queue.Configure(1, 2);
    queue.PushInput(Input(0));
    int32_t frame = 1;
    GameInput read;
    for (auto _ : state) {
        benchmark::DoNotOptimize(queue.InputForFrame(0, frame, &read));
        benchmark::DoNotOptimize(queue.PushInput(Input(frame)));
        if (queue.FirstIncorrectFrame() != GameInput::NullFrame)
            queue.ClearPrediction(queue.FirstIncorrectFrame());
        ++frame;
    }
    state.SetLabel("ns per frame");
}
BENCHMARK(BM_InputQueuePredicted);

}  // namespace

BENCHMARK_MAIN();
