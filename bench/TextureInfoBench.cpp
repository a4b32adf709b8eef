// The sprite and texture information builtins, called through the builtin
// table as compiled code calls them:
// - sprite_get_info of a 64-frame sprite, in us per call (goal: under 50 us),
//   the struct and its frame structs freed outside the timing;
// - texture_get_uvs of a texture page entry the runtime made, in ns per call
//   (goal: under 200 ns).
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Function/Math/Math_Register.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kFrames = 64;

// A 512 x 512 page cut into 64 frames of 64 x 64, a sprite of them, and
// the graphics family registered.
struct TextureInfoFixture {
    std::vector<RuntimePageEntry> entries;
    int32_t sprite = -1;

    TextureInfoFixture()
    {
        MemoryManager_Init();
        g_pGlobalContainer = new GCObjectContainer();
        InitMathFunctions();
        InitGraphicFunctions();
        const int32_t page = GR_Texture_Register(GR_D3D_CreateTexture(512, 512, 0, 0, TEXFMT_RGBA8), 512, 512);
        for (int32_t i = 0; i < kFrames; ++i) {
            const auto x = int16_t(64 * (i % 8));
            const auto y = int16_t(64 * (i / 8));
            entries.push_back({{x, y, 64, 64, 0, 0, 64, 64, 64, 64, -1}, -1});
            GR_TPE_SetPage(&entries.back(), page);
        }
        GR_TPE_AddRuntime(entries.data(), kFrames);
        sprite = Sprite_AddEmpty();
        CSprite* record = Sprite_Get(sprite);
        record->width = record->height = 64;
        record->num_subimages = kFrames;
        for (RuntimePageEntry& entry : entries)
            record->frames.push_back(&entry.entry);
    }
};

TextureInfoFixture& Fixture()
{
    static TextureInfoFixture fixture;
    return fixture;
}

int32_t BuiltinId(const char* name)
{
    int32_t id = -1;
    Function_Find(name, &id);
    return id;
}

void BM_SpriteGetInfo64Frames(benchmark::State& state)
{
    const TextureInfoFixture& fixture = Fixture();
    const int32_t id = BuiltinId("sprite_get_info");
    RValue index;
    RValue_SetReal(&index, fixture.sprite);
    RValue* args[] = {&index};
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        Builtin_Call(nullptr, nullptr, &result, 1, id, args);
        benchmark::DoNotOptimize(result.obj);
        state.PauseTiming();
        RValue_Free(&result);
        GC_Collect(GC_GENERATIONS - 1);
        state.ResumeTiming();
    }
    state.counters["us_per_call"] = benchmark::Counter(
        1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Calls in batches, each followed by a collection outside the timing, so
// that the result arrays do not pile up.
void BM_TextureGetUVsOfAnEntry(benchmark::State& state)
{
    constexpr int kBatch = 1000;
    TextureInfoFixture& fixture = Fixture();
    const int32_t id = BuiltinId("texture_get_uvs");
    RValue texture;
    RValue_SetUndefined(&texture);
    texture.kind = VALUE_PTR;
    texture.v64 = int64_t(reinterpret_cast<uintptr_t>(&fixture.entries[37]));
    RValue* args[] = {&texture};
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            RValue result;
            RValue_SetUndefined(&result);
            Builtin_Call(nullptr, nullptr, &result, 1, id, args);
            benchmark::DoNotOptimize(result.arr);
            RValue_Free(&result);
        }
        state.PauseTiming();
        GC_Collect(GC_GENERATIONS - 1);
        state.ResumeTiming();
    }
    state.counters["ns_per_call"] = benchmark::Counter(
        kBatch * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_SpriteGetInfo64Frames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextureGetUVsOfAnEntry);

BENCHMARK_MAIN();
