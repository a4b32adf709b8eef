// A 640 x 480 frame quantised to 256 colours by the GIF writer's NeuQuant
// (learning, then mapping every pixel through its inverse colour map)
// against giflib's GifQuantizeBuffer in the same binary; after the runs the
// ms per frame are printed with their ratio and the goal, 3 times giflib's time.
#include <benchmark/benchmark.h>

#include <gif_lib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Files/Graphics/Image/Graphics_NeuQuant.h"
#include "Files/Graphics/Image/Graphics_NeuQuantMap.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr double kGoal = 3.0;

// Smooth gradients with a ripple of noise: many colours, as a game frame has.
const std::vector<uint32_t>& Frame()
{
    static std::vector<uint32_t> pixels = [] {
        std::vector<uint32_t> p(size_t(kWidth) * kHeight);
        uint32_t seed = 12345;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const uint32_t noise = (seed >> 28) & 7;
                const uint32_t r = (uint32_t(x) * 255 / kWidth + noise) & 0xFF;
                const uint32_t g = (uint32_t(y) * 255 / kHeight + noise) & 0xFF;
                const uint32_t b = (uint32_t(x + y) * 255 / (kWidth + kHeight)) & 0xFF;
                p[size_t(y) * kWidth + size_t(x)] = 0xFF000000 | r | g << 8 | b << 16;
            }
        }
        return p;
    }();
    return pixels;
}

void BM_NeuQuant(benchmark::State& state)
{
    const std::vector<uint32_t>& pixels = Frame();
    auto nq = std::make_unique<NeuQuant>();
    std::vector<uint8_t> raster(pixels.size());
    // One map for every frame, as the writer keeps one per GIF.
    auto map = std::make_unique<NeuQuantMap>();
    for (auto _ : state) {
        NeuQuant_Build(nq.get(), pixels.data(), int32_t(pixels.size()));
        NeuQuantMap_Init(map.get(), nq.get());
        NeuQuantMap_FindAll(map.get(), pixels.data(), int32_t(pixels.size()), raster.data());
        benchmark::DoNotOptimize(raster.data());
    }
}

void BM_GifQuantizeBuffer(benchmark::State& state)
{
    const std::vector<uint32_t>& pixels = Frame();
    std::vector<GifByteType> red(pixels.size()), green(pixels.size()), blue(pixels.size()), raster(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        red[i] = GifByteType(pixels[i] & 0xFF);
        green[i] = GifByteType((pixels[i] >> 8) & 0xFF);
        blue[i] = GifByteType((pixels[i] >> 16) & 0xFF);
    }
    GifColorType map[256];
    for (auto _ : state) {
        int size = 256;
        if (GifQuantizeBuffer(kWidth, kHeight, &size, red.data(), green.data(), blue.data(), raster.data(), map) !=
            GIF_OK)
            state.SkipWithError("GifQuantizeBuffer failed");
        benchmark::DoNotOptimize(raster.data());
    }
}

BENCHMARK(BM_NeuQuant)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifQuantizeBuffer)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_ms[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }

    void PrintRatio()
    {
        const double ours = m_ms["BM_NeuQuant"];
        const double giflib = m_ms["BM_GifQuantizeBuffer"];
        printf("\n%-12s %12s %12s %8s %6s\n", "frame", "NeuQuant ms", "giflib ms", "ratio", "goal");
        printf("%-12s %12.2f %12.2f %8.2f %6.1f\n", "640 x 480", ours, giflib, ours / giflib, kGoal);
    }

private:
    std::map<std::string, double> m_ms;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
