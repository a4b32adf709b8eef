// asset_get_index of a room's name through the builtin path, in a writer-made
// game with 10,000 resources of each kind: the rooms are asked after eight
// other kinds, so the call compares about 80,000 names. Shown with the cost
// per name compared, next to one std::unordered_map lookup of the same name.
// Then a run-time sprite of 10,000 and of 100,000 one-pixel frames cut from a
// strip, on an offscreen device: its first draw, which makes a texture page
// for every frame, and its deletion, which frees them (goal: 100,000 frames
// within 15 times of 10,000).
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/Function_Families.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Room/Room_Table.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "bench/support/QuietLoad.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

constexpr int kEach = 10000;
// Objects, sounds, backgrounds, paths, fonts, time lines, scripts and rooms are
// scanned; sprites are found through their name map.
constexpr double kNamesCompared = 8.0 * kEach;
const char* const kRoomName = "room_9999";

std::string Named(const char* prefix, int i)
{
    return prefix + std::to_string(i);
}

std::vector<uint8_t> ManyResources()
{
    lxdata::GameDataFile file;
    lxdata::GameHeaderDesc header;
    header.majorVersion = 2;
    header.roomOrder = {0};
    file.Add("GEN8", lxdata::BuildGameHeader(header));
    std::vector<std::optional<lxdata::SpriteDesc>> sprites(kEach);
    std::vector<std::optional<lxdata::SoundDesc>> sounds(kEach);
    std::vector<std::optional<lxdata::BackgroundDesc>> backgrounds(kEach);
    std::vector<std::optional<lxdata::PathDesc>> paths(kEach);
    lxdata::FontsDesc fonts;
    std::vector<std::optional<lxdata::TimeLineDesc>> timeLines(kEach);
    std::vector<lxdata::ScriptDesc> scripts(kEach);
    lxdata::ObjectsDesc objects;
    std::vector<std::optional<lxdata::RoomDesc>> rooms(kEach);
    for (int i = 0; i < kEach; ++i) {
        sprites[size_t(i)].emplace().name = Named("spr_", i);
        sounds[size_t(i)].emplace().name = Named("snd_", i);
        backgrounds[size_t(i)].emplace().name = Named("bg_", i);
        paths[size_t(i)].emplace().name = Named("path_", i);
        fonts.fonts.emplace_back(lxdata::FontDesc{}).value().name = Named("font_", i);
        timeLines[size_t(i)].emplace().name = Named("tl_", i);
        scripts[size_t(i)].name = Named("lxl_Script_scr_", i);
        objects.objects.emplace_back(lxdata::ObjectDesc{}).value().name = Named("obj_", i);
        rooms[size_t(i)].emplace().name = Named("room_", i);
    }
    file.Add("SOND", lxdata::BuildSounds(sounds));
    file.Add("SPRT", lxdata::BuildSprites(sprites));
    file.Add("BGND", lxdata::BuildBackgrounds(backgrounds));
    file.Add("PATH", lxdata::BuildPaths(paths));
    file.Add("SCPT", lxdata::BuildScripts(scripts));
    file.Add("FONT", lxdata::BuildFonts(fonts));
    file.Add("TMLN", lxdata::BuildTimeLines(timeLines));
    file.Add("OBJT", lxdata::BuildObjects(objects));
    file.Add("ROOM", lxdata::BuildRooms(rooms));
    return file.Build();
}

// The game stays loaded for the whole run.
bool LoadOnce()
{
    Bench_QuietLoad();
    static const std::vector<uint8_t> bytes = ManyResources();
    auto* image = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
    memcpy(image, bytes.data(), bytes.size());
    Runner_SetBuiltinRegistrar(InitLXLFunctions);
    GameData_PreScan(image, uint32_t(bytes.size()));
    return LoadGameData() && Room_Count() == kEach;
}

void BM_AssetGetIndexOfARoom(benchmark::State& state)
{
    static const bool loaded = LoadOnce();
    int32_t id = -1;
    if (!loaded || !Function_Find("asset_get_index", &id)) {
        state.SkipWithError("the game did not load");
        return;
    }
    RValue name, result;
    RValue_SetString(&name, kRoomName);
    RValue_SetUndefined(&result);
    RValue* argv[] = {&name};
    Builtin_Call(nullptr, nullptr, &result, 1, id, argv);
    if (RValue_Kind(&result) != VALUE_REAL || result.real != kEach - 1)
        state.SkipWithError("the room was not found");
    for (auto _ : state) {
        Builtin_Call(nullptr, nullptr, &result, 1, id, argv);
        benchmark::DoNotOptimize(result);
    }
    RValue_Free(&name);
    state.counters["per_name"] = benchmark::Counter(
        kNamesCompared, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AssetGetIndexOfARoom)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    std::unordered_map<std::string, int> names;
    for (int i = 0; i < kEach; ++i)
        names.emplace(Named("room_", i), i);
    const std::string name = kRoomName;
    for (auto _ : state)
        benchmark::DoNotOptimize(names.find(name));
}
BENCHMARK(BM_UnorderedMapLookup);

// A sprite of that many frames, each one pixel of its own colour.
int32_t StripSprite(int32_t frames)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        pixels[size_t(i)] = 0xFF000000u | uint32_t(i);
    const int32_t index = Sprite_AddEmpty();
    Sprite_Get(index)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), frames, 1, frames, false, true,
                                      false, 0, 0, true);
    return index;
}

void BM_SpriteFirstDrawAndDelete(benchmark::State& state)
{
    // The allocator as start-up sets it up, then the device.
    static const bool device = (MemoryManager_Init(), GR_D3D_Init(nullptr, 64, 64, 0));
    if (!device) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    const auto frames = int32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t index = StripSprite(frames);
        state.ResumeTiming();
        Sprite_Get(index)->DrawSimple(frames - 1, 10, 10);
        VertexBuilder_Flush();
        Sprite_Delete(index);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}
BENCHMARK(BM_SpriteFirstDrawAndDelete)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
