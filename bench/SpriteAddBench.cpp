// sprite_add of the Data Generator's input at full size: a 4096 x 4096 RGBA
// PNG with random alpha over black, as bench/datagen makes it, loaded the way
// the tool loads it (no background removal). Also its two halves alone: the
// PNG decode and the sprite built from the decoded pixels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchPNG.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Add.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kSide = 4096;

const std::vector<uint8_t>& PNGFile()
{
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4, 0);
        std::mt19937 random(27);
        for (size_t at = 3; at < pixels.size(); at += 4)
            pixels[at] = uint8_t(random());
        return Bench_EncodePNG(pixels.data(), kSide, kSide);
    }();
    return file;
}

// The PNG in a temporary folder the file sandbox lets the runner read, as a
// file dialog would; removed at exit.
const std::string& PNGPath()
{
    static const std::string path = [] {
        MemoryManager_Init();
        char pattern[] = "/tmp/lx_spriteadd_XXXXXX";
        static std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
        const std::string file = folder + "/random.png";
        FILE* out = fopen(file.c_str(), "wb");
        const std::vector<uint8_t>& bytes = PNGFile();
        if (!out || fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
            std::abort();
        fclose(out);
        FileSandbox_AddPath(&g_FileSandboxRead, folder.c_str(), true);
        atexit([] {
            remove((folder + "/random.png").c_str());
            remove(folder.c_str());
        });
        return file;
    }();
    return path;
}

void BM_SpriteAddLargePNG(benchmark::State& state)
{
    const std::string& path = PNGPath();
    for (auto _ : state) {
        const int32_t index = Sprite_Add(path.c_str(), 0, false, false, false, 0, 0);
        if (index < 0 || Sprite_Get(index)->width != kSide) {
            state.SkipWithError("sprite_add failed");
            break;
        }
        Sprite_Delete(index);
    }
    Sprite_FreeAll();
    GR_Texture_FreeAll();
}

void BM_LargePNGDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PNGFile();
    for (auto _ : state) {
        int32_t width;
        int32_t height;
        const uint8_t* pixels = PNG_Load(file.data(), uint32_t(file.size()), false, &width, &height);
        benchmark::DoNotOptimize(pixels);
        if (!pixels || width != kSide)
            state.SkipWithError("decode failed");
        PNG_FreeDecoder();
    }
}

void BM_LoadFromPixelsLarge(benchmark::State& state)
{
    std::vector<uint32_t> pixels(size_t(kSide) * kSide);
    std::mt19937 random(27);
    for (uint32_t& pixel : pixels)
        pixel = random() & 0xFF000000u;
    for (auto _ : state) {
        CSprite sprite;
        sprite.LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), kSide, kSide, 0, false, false, false, 0,
                              0, true);
        benchmark::DoNotOptimize(sprite.bbox_right);
    }
    GR_Texture_FreeAll();
}

}  // namespace

BENCHMARK(BM_SpriteAddLargePNG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargePNGDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromPixelsLarge)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
