// The precise point test over a whole 4096 x 4096 mask, point by point in
// row order as the tool's scan calls it: 16.7 million calls, reported in ns
// per call (target: the whole scan under 1 s on one core). Also unscaled and
// mirrored, and rotated, for comparison.
//
// A nine-slice sprite of 1-pixel repeating tiles (a 3 x 3 frame, margins 1)
// stretched to 1000, to 3000 and again to 1000 pixels square on a 3000 x 3000
// surface, offscreen: the seconds a draw takes and the resident memory it
// adds, at its peak and after it (goal: at most 256 MB), then what the draws
// leave after a 100-pixel draw. The first large draw also makes the vertex
// ring's buffers.
// The figures are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"
#include "Platform/MemoryManager.h"
#include "bench/support/FrameTimes.h"
#include "bench/support/Resident.h"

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

constexpr int32_t kNineSliceSurface = 3000;

struct NineSliceFigure {
    int side = 0;
    double seconds = 0;
    int64_t peakAdded = 0;
    int64_t residentAdded = 0;
};

std::vector<NineSliceFigure> g_nineSlice;
int64_t g_afterSmallDraw = -1;

// Waits for the device by reading a pixel of the surface back.
uint32_t ReadBack(int32_t surface, int side)
{
    uint32_t pixel = 0;
    if (uint8_t* read = GR_D3D_ReadPixels(GR_Texture_Get(Surface_GetTexture(surface)), side / 2, side / 2, 1, 1)) {
        std::memcpy(&pixel, read, 4);
        MemoryManager_Free(read);
    }
    return pixel;
}

// Draws the sprite stretched over the cleared surface at the side; the figure
// against the resident memory before the draw.
NineSliceFigure DrawNineSlice(const CSprite& sprite, int32_t surface, int side)
{
    Surface_SetTarget(0, surface);
    GR_Draw_ClearAlpha(0, 0.0f);
    Surface_ResetTarget();
    benchmark::DoNotOptimize(ReadBack(surface, side));
    const int64_t before = Bench_ResidentBytes("VmRSS:");
    Bench_ClearPeakResident();
    const double start = Bench_Now();
    Surface_SetTarget(0, surface);
    sprite.DrawStretched(0, 0, 0, float(side), float(side), 0xFFFFFF, 1);
    Surface_ResetTarget();
    benchmark::DoNotOptimize(ReadBack(surface, side));
    return {side, Bench_Now() - start, Bench_ResidentBytes("VmHWM:") - before, Bench_ResidentBytes("VmRSS:") - before};
}

void BM_NineSliceRepeatedTiles(benchmark::State& state)
{
    if (!GR_D3D_Init(nullptr, 64, 64, 0) || !Start_Frame()) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    const std::vector<uint32_t> pixels(9, 0xFF215500u);
    CSprite sprite;
    sprite.LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 3, 3, 1, false, false, false, 0, 0, true);
    auto* slices = new CNineSliceData();
    slices->left = slices->top = slices->right = slices->bottom = 1;
    slices->enabled = true;
    std::fill(std::begin(slices->tilemode), std::end(slices->tilemode), NINESLICE_REPEAT);
    sprite.SetNineSliceData(slices);
    const int32_t surface = Surface_Create(kNineSliceSurface, kNineSliceSurface, -1);
    for (auto _ : state) {
        g_nineSlice.clear();
        Surface_SetTarget(0, surface);
        GR_Draw_ClearAlpha(0, 0.0f);
        Surface_ResetTarget();
        benchmark::DoNotOptimize(ReadBack(surface, 1));
        DrawNineSlice(sprite, surface, 100);  // the sprite's page and the shaders are made
        const int64_t before = Bench_ResidentBytes("VmRSS:");
        for (const int side : {1000, 3000, 1000})
            g_nineSlice.push_back(DrawNineSlice(sprite, surface, side));
        DrawNineSlice(sprite, surface, 100);
        g_afterSmallDraw = Bench_ResidentBytes("VmRSS:") - before;
    }
    End_Frame(false);
    sprite.Free();
    Surface_FreeAll();
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
}

}  // namespace

BENCHMARK(BM_PrecisePointScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrecisePointScanMirrored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrecisePointScanRotated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NineSliceRepeatedTiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    for (size_t i = 0; i < g_nineSlice.size(); ++i) {
        const NineSliceFigure& figure = g_nineSlice[i];
        printf("nine-slice of 1-pixel repeating tiles at %d px square%s: %.2f s a draw, resident added %.0f MB at the "
               "peak and %.0f MB after (goal <= 256 MB)\n",
               figure.side, i + 1 == g_nineSlice.size() ? " again" : "", figure.seconds, double(figure.peakAdded) / 1e6,
               double(figure.residentAdded) / 1e6);
    }
    if (g_afterSmallDraw >= 0)
        printf("nine-slice: a 100 px draw after them leaves %.0f MB resident above the level before the first draw "
               "(goal <= 256 MB)\n",
               double(g_afterSmallDraw) / 1e6);
    return 0;
}
