// The layer builtins in a room of 200 layers holding 10,000 elements, called
// through the builtin table as compiled code calls them:
// - layer_get_id by name, for the first, a middle and the last layer in
//   depth order (the name walk compares each layer's name; goal under 2 us);
// - layer_get_element_type by element id, once for the same id and once
//   for ids that change every call (the element map; goal under 100 ns);
// - layer_sprite_x and layer_sprite_get_x by element id, ids changing every
//   call, next to a plain function that finds the same element in a
//   std::unordered_map and stores or reads the field (goal: within 1.5x of it);
// - a background tiled both ways, a 4 x 4 sprite frame over a 64 x 64 window,
//   offscreen, at scales 0.25 (a tile a pixel), 0.01 and 0.0002, each frame
//   read back (goal: 0.01 and 0.0002 each within 3x of 0.25).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/Layer/Layer_Register.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Layer/Layer.h"
#include "Files/Room/Room.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "bench/support/FrameTimes.h"

namespace {

constexpr int32_t kLayers = 200;
constexpr int32_t kElements = 10000;

// The room, made once and left to the end of the run.
struct LayerBenchRoom {
    CRoom room;
    std::vector<std::string> names;
    std::vector<int32_t> elementIds;
    std::unordered_map<int32_t, CLayerSpriteElement*> plainMap;

    LayerBenchRoom()
    {
        MemoryManager_Init();
        g_pGlobalContainer = new GCObjectContainer();
        LayerFunctions_Init();
        for (int32_t i = 0; i < kLayers; ++i) {
            names.push_back("Layer_Number_" + std::to_string(i));
            CLayer* layer = Layer_Create(&room, i * 10, names.back().c_str());
            for (int32_t e = 0; e < kElements / kLayers; ++e) {
                auto* sprite = static_cast<CLayerSpriteElement*>(ElementPool_Take(LAYER_ELEMENT_SPRITE));
                elementIds.push_back(Layer_AddElement(&room, layer, sprite, false));
                plainMap.emplace(elementIds.back(), sprite);
            }
        }
        Room_Current = &room;
    }
};

LayerBenchRoom& Room()
{
    static LayerBenchRoom* room = new LayerBenchRoom();
    return *room;
}

int32_t BuiltinId(const char* name)
{
    Room();
    int32_t id = -1;
    Function_Find(name, &id);
    return id;
}

void Call(int32_t id, RValue* result, RValue* argument)
{
    RValue* args[] = {argument};
    Builtin_Call(nullptr, nullptr, result, 1, id, args);
    RValue_Free(result);
}

void BM_LayerGetIdByName(benchmark::State& state)
{
    const int32_t id = BuiltinId("layer_get_id");
    RValue name;
    RValue_SetString(&name, Room().names[size_t(state.range(0))].c_str());
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state)
        Call(id, &result, &name);
    RValue_Free(&name);
}
BENCHMARK(BM_LayerGetIdByName)->Arg(0)->Arg(kLayers / 2)->Arg(kLayers - 1);

void BM_LayerGetElementTypeSameId(benchmark::State& state)
{
    const int32_t id = BuiltinId("layer_get_element_type");
    RValue element;
    RValue_SetReal(&element, Room().elementIds[kElements / 2]);
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state)
        Call(id, &result, &element);
}
BENCHMARK(BM_LayerGetElementTypeSameId);

void BM_LayerGetElementTypeChangingIds(benchmark::State& state)
{
    const int32_t id = BuiltinId("layer_get_element_type");
    std::vector<RValue> elements(static_cast<size_t>(kElements));
    // A stride through the ids, so that the cache never holds the next one.
    for (int32_t i = 0; i < kElements; ++i)
        RValue_SetReal(&elements[size_t(i)], Room().elementIds[size_t((i * 7919) % kElements)]);
    RValue result;
    RValue_SetUndefined(&result);
    size_t next = 0;
    for (auto _ : state) {
        Call(id, &result, &elements[next]);
        next = next + 1 == elements.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_LayerGetElementTypeChangingIds);

// Every element id once, in a stride through them, so that no cache holds the next one.
std::vector<int32_t> StridedIds()
{
    std::vector<int32_t> ids(static_cast<size_t>(kElements));
    for (int32_t i = 0; i < kElements; ++i)
        ids[size_t(i)] = Room().elementIds[size_t((i * 7919) % kElements)];
    return ids;
}

void BM_LayerSpriteX(benchmark::State& state)
{
    const int32_t id = BuiltinId("layer_sprite_x");
    std::vector<RValue> elements(static_cast<size_t>(kElements));
    const std::vector<int32_t> ids = StridedIds();
    for (size_t i = 0; i < ids.size(); ++i)
        RValue_SetReal(&elements[i], ids[i]);
    RValue x;
    RValue_SetReal(&x, 12.5);
    RValue result;
    RValue_SetUndefined(&result);
    size_t next = 0;
    for (auto _ : state) {
        RValue* args[] = {&elements[next], &x};
        Builtin_Call(nullptr, nullptr, &result, 2, id, args);
        next = next + 1 == elements.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_LayerSpriteX);

void BM_LayerSpriteGetX(benchmark::State& state)
{
    const int32_t id = BuiltinId("layer_sprite_get_x");
    std::vector<RValue> elements(static_cast<size_t>(kElements));
    const std::vector<int32_t> ids = StridedIds();
    for (size_t i = 0; i < ids.size(); ++i)
        RValue_SetReal(&elements[i], ids[i]);
    RValue result;
    RValue_SetUndefined(&result);
    size_t next = 0;
    for (auto _ : state) {
        Call(id, &result, &elements[next]);
        next = next + 1 == elements.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_LayerSpriteGetX);

// The baseline of the two above: the element by id in a std::unordered_map, its x stored or read.
__attribute__((noinline)) void PlainSpriteX(int32_t id, float x)
{
    const auto found = Room().plainMap.find(id);
    if (found != Room().plainMap.end())
        found->second->x = x;
}

__attribute__((noinline)) double PlainSpriteGetX(int32_t id)
{
    const auto found = Room().plainMap.find(id);
    return found != Room().plainMap.end() ? found->second->x : 0.0;
}

void BM_PlainMapSpriteX(benchmark::State& state)
{
    const std::vector<int32_t> ids = StridedIds();
    size_t next = 0;
    for (auto _ : state) {
        PlainSpriteX(ids[next], 12.5f);
        next = next + 1 == ids.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_PlainMapSpriteX);

void BM_PlainMapSpriteGetX(benchmark::State& state)
{
    const std::vector<int32_t> ids = StridedIds();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainSpriteGetX(ids[next]));
        next = next + 1 == ids.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_PlainMapSpriteGetX);

constexpr int32_t kTiledWindow = 64;
constexpr double kTiledScales[] = {0.25, 0.01, 0.0002};
FrameTimes g_tiled[3];

void BM_TiledBackground(benchmark::State& state)
{
    MemoryManager_Init();
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    if (!GR_D3D_Init(nullptr, kTiledWindow, kTiledWindow, 0)) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    const std::vector<uint32_t> texels(16, 0xFF00FF00u);
    const int32_t page = GR_Texture_CreateFromData(4, 4, reinterpret_cast<const uint8_t*>(texels.data()), 4 * 4 * 4);
    TexturePageEntry entry = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(page)};
    const size_t which = size_t(state.range(0));
    const float scale = float(kTiledScales[which]);
    const double start = Bench_Now();
    for (auto _ : state) {
        Start_Frame();
        Graphics_SetViewport(0, 0, kTiledWindow, kTiledWindow);
        Graphics_SetView(0.0f, 0.0f, float(kTiledWindow), float(kTiledWindow), 0.0f);
        GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
        GR_TPE_DrawTiled(&entry, 0.0f, 0.0f, 0.0f, 0.0f, scale, scale, true, true, 0xFFFFFF, 1.0f);
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(kTiledWindow / 2, kTiledWindow / 2));
    }
    g_tiled[which].Add(Bench_Now() - start, int64_t(state.iterations()));
    GR_D3D_Shutdown();
}
BENCHMARK(BM_TiledBackground)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    if (!g_tiled[0].frames)
        return 0;
    for (size_t i = 1; i < 3; ++i) {
        if (g_tiled[i].frames)
            printf("tiled background at scale %g: %.3f ms/frame against %.3f at 0.25, ratio %.2f; fastest runs "
                   "%.3f and %.3f ms/frame, ratio %.2f (goal <= 3)\n",
                   kTiledScales[i], g_tiled[i].PerFrame() * 1000, g_tiled[0].PerFrame() * 1000,
                   g_tiled[i].PerFrame() / g_tiled[0].PerFrame(), g_tiled[i].best * 1000, g_tiled[0].best * 1000,
                   g_tiled[i].best / g_tiled[0].best);
    }
    return 0;
}
