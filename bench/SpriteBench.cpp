// The precise point test over a whole 4096 x 4096 mask, point by point in
// row order as the tool's scan calls it: 16.7 million calls, reported in ns
// per call (target: the whole scan under 1 s on one core). Also unscaled and
// mirrored, and rotated, for comparison.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Files/Sprite/Sprite.h"

namespace {

constexpr int32_t kSide = 4096;

// A sprite with a run-time mask of rings, so that hits and misses alternate
// as they do on a real image.
CSprite& RingSprite()
{
    static CSprite* sprite = nullptr;
    if (sprite)
        return *sprite;
    sprite = new CSprite();
    sprite->width = sprite->height = kSide;
    sprite->num_subimages = 1;
    const int32_t stride = Sprite_MaskStride(kSide);
    std::vector<uint8_t> mask(size_t(stride) * kSide, 0);
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            const double r = std::hypot(x - kSide / 2, y - kSide / 2);
            if (int32_t(r / 37.0) % 2 == 0)
                mask[size_t(y) * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    sprite->masks.push_back(std::move(mask));
    sprite->masks_built = true;
    return *sprite;
}

void Scan(benchmark::State& state, float xscale, float angle)
{
    const CSprite& sprite = RingSprite();
    const SpriteBox box{0.0f, 0.0f, float(kSide - 1), float(kSide - 1)};
    const int32_t x = xscale < 0.0f ? kSide : 0;
    int64_t hits = 0;
    for (auto _ : state) {
        for (int32_t py = 0; py < kSide; ++py) {
            for (int32_t px = 0; px < kSide; ++px)
                hits += sprite.CollisionPoint(0, box, x, 0, xscale, 1.0f, angle, px, py);
        }
        benchmark::DoNotOptimize(hits);
    }
    const double calls = double(kSide) * kSide;
    // Inverted rates: elapsed seconds over (value x iterations).
    state.counters["ns_per_call"] = benchmark::Counter(
        calls * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["scan_ms"] = benchmark::Counter(
        1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PrecisePointScan(benchmark::State& state)
{
    Scan(state, 1.0f, 0.0f);
}

void BM_PrecisePointScanMirrored(benchmark::State& state)
{
    Scan(state, -1.0f, 0.0f);
}

void BM_PrecisePointScanRotated(benchmark::State& state)
{
    Scan(state, 1.0f, 30.0f);
}

}  // namespace

BENCHMARK(BM_PrecisePointScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrecisePointScanMirrored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrecisePointScanRotated)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
