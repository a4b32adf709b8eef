// Decoding a 4096 x 4096 RGBA PNG: the engine's decoder against libpng's
// simplified API in the same binary (the goal is at most 1.1 times its time).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchPNG.h"
#include "Files/Graphics_API/Image_Codec.h"

namespace {

constexpr int32_t kSide = 4096;

// A picture with gradients and noise, so that the filters and the inflater
// both have work to do; made once.
const std::vector<uint8_t>& Picture()
{
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        uint32_t seed = 12345;
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                seed = seed * 1664525u + 1013904223u;
                uint8_t* p = &pixels[(size_t(y) * kSide + x) * 4];
                p[0] = uint8_t(x >> 4);
                p[1] = uint8_t(y >> 4);
                p[2] = uint8_t((x + y) >> 5) ^ uint8_t(seed >> 29);
                p[3] = uint8_t(255 - (seed >> 30));
            }
        }
        return Bench_EncodePNG(pixels.data(), kSide, kSide);
    }();
    return file;
}

void BM_EngineDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& file = Picture();
    for (auto _ : state) {
        int32_t width;
        int32_t height;
        const uint8_t* pixels = PNG_Load(file.data(), uint32_t(file.size()), false, &width, &height);
        benchmark::DoNotOptimize(pixels);
        if (!pixels || width != kSide)
            state.SkipWithError("decode failed");
        PNG_FreeDecoder();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_LibpngSimplified(benchmark::State& state)
{
    const std::vector<uint8_t>& file = Picture();
    for (auto _ : state) {
        png_image image;
        memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
            state.SkipWithError("begin failed");
            break;
        }
        image.format = PNG_FORMAT_RGBA;
        // A new block per image, as the engine's decoder makes.
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[PNG_IMAGE_SIZE(image)]);
        if (!png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr))
            state.SkipWithError("finish failed");
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

BENCHMARK(BM_EngineDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LibpngSimplified)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
