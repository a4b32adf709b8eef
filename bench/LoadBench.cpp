// Loading a 50 MB writer-made game file (many strings, texture page entries
// and texture images): reading it whole, the pre-scan and the dispatcher.
// The loader refers into the file in place, so its cost should stay far
// below a copy of the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/Function_Families.h"
#include "Files/Runner/Runner_Data.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "bench/support/QuietLoad.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

// Builds the game file in memory once and runs each loading stage over a private copy of it.
// GameData_PreScan gets the copy's address and size; LoadGameData takes no arguments and goes on
// from the global state the pre-scan left. Each pass must therefore end with AfterLoad() and then
// Reset(), in that order, because the loaded data refers into the buffer that Reset() overwrites.
constexpr int kStrings = 200000;
constexpr int kPageEntries = 100000;
constexpr int kTextures = 40;
constexpr uint32_t kTextureSide = 512;  // 1 MB of pixels each

const std::vector<uint8_t>& BigGame()
{
    static const std::vector<uint8_t> bytes = [] {
        lxdata::GameDataFile file;
        file.Add("GEN8", lxdata::BuildGameHeader({}));
        file.Add("OPTN", lxdata::BuildOptions({}));
        std::vector<std::string> features;
        // The number makes every string different, so none can be shared in the string table.
        for (int i = 0; i < kStrings; ++i)
            features.push_back("feature name number " + std::to_string(i));
        file.Add("FEAT", lxdata::BuildFeatures(features));
        std::vector<lxdata::TexturePageEntryDesc> entries(kPageEntries);
        // Spreads the entries evenly, 2,500 to each texture, and keeps every index within 0 to 39:
        // entry 41 uses texture 1.
        for (int i = 0; i < kPageEntries; ++i)
            entries[size_t(i)].texture = int16_t(i % kTextures);
        file.Add("TPAG", lxdata::BuildTexturePages(entries));
        file.AddStringTable();
        std::vector<lxdata::TextureDesc> textures(kTextures);
        for (auto& texture : textures)
            texture.image = lxdata::RawImage(kTextureSide, kTextureSide, 0xFF8040FFu);
        file.Add("TXTR", lxdata::BuildTextures(textures));
        return file.Build();
    }();
    return bytes;
}

class Image {
public:
    Image() : size(uint32_t(BigGame().size())), data(static_cast<uint8_t*>(LX_ALLOC(size, false))) { Reset(); }
    ~Image() { MemoryManager_Free(data); }
    // The loader patches the file in place; each pass starts from the written bytes.
    void Reset() { memcpy(data, BigGame().data(), size); }

    // Must stay declared before data: members are initialised in declaration order, and the
    // allocation for data reads size.
    uint32_t size;
    uint8_t* data;
};

// Clears what a load leaves in globals, so that the next pre-scan starts as the first one did. It
// has to run while the Image still exists.
void AfterLoad()
{
    GameData_Free();
    Function_FreeTable();
    g_pGlobalObject = nullptr;
}

void BM_ReadWholeFile(benchmark::State& state)
{
    const std::string path = "/tmp/lx_loadbench.win";
    // The file is written just before it is read, so the reads normally come from the system's
    // page cache and show the cost of the copy more than that of the disk.
    FILE* out = fopen(path.c_str(), "wb");
    fwrite(BigGame().data(), 1, BigGame().size(), out);
    fclose(out);
    auto* buffer = static_cast<uint8_t*>(LX_ALLOC(BigGame().size(), false));
    for (auto _ : state) {
        FILE* in = fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(fread(buffer, 1, BigGame().size(), in));
        fclose(in);
    }
    MemoryManager_Free(buffer);
    remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BigGame().size()));
}
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMillisecond);

void BM_PreScan(benchmark::State& state)
{
    Runner_SetBuiltinRegistrar(InitLXLFunctions);
    Bench_QuietLoad();
    Image image;
    for (auto _ : state) {
        GameData_PreScan(image.data, image.size);
        state.PauseTiming();
        AfterLoad();
        image.Reset();
        state.ResumeTiming();
    }
    // The rate counts the whole file, including bytes the stage never touches, so it can exceed
    // the speed of a plain copy: 50 MB in 5 ms shows as 10 GB/s.
    state.SetBytesProcessed(int64_t(state.iterations()) * image.size);
}
BENCHMARK(BM_PreScan)->Unit(benchmark::kMillisecond);

void BM_LoadGameData(benchmark::State& state)
{
    Runner_SetBuiltinRegistrar(InitLXLFunctions);
    Bench_QuietLoad();
    Image image;
    for (auto _ : state) {
        state.PauseTiming();
        // Runs with the clock stopped, as LoadGameData needs its result but its cost belongs to
        // BM_PreScan.
        GameData_PreScan(image.data, image.size);
        state.ResumeTiming();
        benchmark::DoNotOptimize(LoadGameData());
        state.PauseTiming();
        AfterLoad();
        image.Reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * image.size);
}
BENCHMARK(BM_LoadGameData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
