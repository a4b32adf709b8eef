// YUY2 to RGBA of 1920 x 1080 frames: the player's integer conversion beside
// libswscale's own YUY2-to-RGBA conversion in the same binary (goal: the
// integer path at 0.7 of libswscale's MB/s or better). Bytes counted are the
// YUY2 bytes read.
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <vector>

#include "video/Video_Convert.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
// YUY2 stores two pixels in four bytes, so a frame is 1920 * 1080 * 2 = 4,147,200 bytes.
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 2;

std::vector<uint8_t> Frame()
{
    std::vector<uint8_t> frame(kFrameBytes);
    // The shift adds one after each 2048 bytes, so the pattern does not simply repeat every 256
    // bytes: byte 0 is 0, while byte 2048 is 0 + 1 = 1.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 37 + (i >> 11));
    return frame;
}

void BM_IntegerYUY2ToRGBA(benchmark::State& state)
{
    const std::vector<uint8_t> frame = Frame();
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        Video_ConvertYUY2(frame.data(), frame.size(), kWidth, kHeight, kWidth * 2, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
    // Source bytes are counted, not the RGBA bytes written, and in the same way below, so the two
    // rates can be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK(BM_IntegerYUY2ToRGBA)->Unit(benchmark::kMillisecond);

void BM_SwscaleYUY2ToRGBA(benchmark::State& state)
{
    const std::vector<uint8_t> frame = Frame();
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    // Equal source and target sizes leave only the format conversion to do. The context is made
    // once, outside the timed loop.
    SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUYV422, kWidth, kHeight, AV_PIX_FMT_RGBA,
                                         SWS_POINT, nullptr, nullptr, nullptr);
    // YUY2 is a packed format, so only the first plane is used. Its rows are 3840 bytes with no
    // padding.
    const uint8_t* source[4] = {frame.data(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {kWidth * 2, 0, 0, 0};
    uint8_t* target[4] = {rgba.data(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {kWidth * 4, 0, 0, 0};
    for (auto _ : state) {
        sws_scale(context, source, sourceStride, 0, kHeight, target, targetStride);
        benchmark::DoNotOptimize(rgba.data());
    }
    sws_freeContext(context);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK(BM_SwscaleYUY2ToRGBA)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
