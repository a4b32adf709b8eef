// The draw stage at scale, offscreen on llvmpipe: a 1280 x 720 room of
// 5,000 instances of a 32 x 32 sprite without Draw events on one instance
// layer, drawn by DrawRoom into the application surface and copied to the
// window, one pixel read back so that the frame's drawing is finished
// inside the timing; and the same room with nothing drawn, the stage's own
// cost. RenderBench gives the renderer's quads against a hand-written GL
// loop, the reference for the sprites' share. And draw_path of straight
// paths 2e6 and 2e8 pixels long across the window, whose strips are bounded:
// the longer should draw within 5x of the shorter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "Files/Code/GameLink.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/Function_Families.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Object/Instance.h"
#include "Files/Path/Path.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Draw.h"

#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Data.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "bench/support/FrameTimes.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kInstances = 5000;
constexpr int32_t kSpriteSize = 32;

FrameTimes g_stage;
FrameTimes g_hidden;

struct Position {
    int32_t x, y;
};

std::vector<Position> Positions()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> across(0, kWidth - kSpriteSize);
    std::uniform_int_distribution<int32_t> down(0, kHeight - kSpriteSize);
    std::vector<Position> positions(kInstances);
    for (Position& p : positions)
        p = {across(random), down(random)};
    return positions;
}

// One object showing a 32 x 32 sprite, and a room of its instances on one layer.
std::vector<uint8_t> DrawGame()
{
    lxdata::SpriteDesc sprite;
    sprite.name = "square";
    sprite.width = sprite.height = kSpriteSize;
    sprite.bboxRight = sprite.bboxBottom = kSpriteSize - 1;
    sprite.frames = {"frame"};
    lxdata::ObjectDesc object;
    object.name = "thing";
    object.sprite = 0;
    lxdata::ObjectsDesc objects;
    objects.objects = {object};
    lxdata::RoomDesc room;
    room.name = "room";
    room.width = kWidth;
    room.height = kHeight;
    lxdata::LayerDesc layer;
    layer.name = "Instances";
    layer.id = 1;
    const std::vector<Position> positions = Positions();
    for (int32_t i = 0; i < kInstances; ++i) {
        lxdata::RoomInstanceDesc instance;
        instance.id = 100001 + i;
        instance.x = positions[size_t(i)].x;
        instance.y = positions[size_t(i)].y;
        room.instances.push_back(instance);
        layer.instances.push_back(instance.id);
    }
    room.layers = {layer};
    lxdata::GameHeaderDesc header;
    header.windowWidth = kWidth;
    header.windowHeight = kHeight;
    header.lastInstanceId = 100000 + kInstances;
    lxdata::GameDataFile file;
    file.Add("GEN8", lxdata::BuildGameHeader(header)).Add("OPTN", lxdata::BuildOptions({}));
    file.Add("SPRT", lxdata::BuildSprites({sprite}));
    file.Add("TPAG",
             lxdata::BuildTexturePages({{"frame", 0, 0, kSpriteSize, kSpriteSize, 0, 0, kSpriteSize, kSpriteSize,
                                         kSpriteSize, kSpriteSize, 0}}));
    file.Add("TXTR", lxdata::BuildTextures({{0, 0, lxdata::RawImage(kSpriteSize, kSpriteSize, 0xFF3080C0u)}}));
    file.Add("OBJT", lxdata::BuildObjects(objects)).Add("ROOM", lxdata::BuildRooms({room}));
    file.AddStringTable();
    return file.Build();
}

// The device, then the game loaded as start-up loads it, with its room started.
bool StartGame()
{
    MemoryManager_Init();
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
    if (!GR_D3D_Init(nullptr, kWidth, kHeight, 0))
        return false;
    g_pGlobalContainer = new GCObjectContainer();
    static GameLinkRecord link{};
    g_pGameLink = &link;
    const std::vector<uint8_t> bytes = DrawGame();
    // The loader refers into the file for the whole run.
    auto* data = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
    memcpy(data, bytes.data(), bytes.size());
    Runner_SetBuiltinRegistrar(InitLXLFunctions);
    GameData_PreScan(data, uint32_t(bytes.size()));
    if (!LoadGameData())
        return false;
    Run_StartGame();
    g_PendingRoom = PENDING_ROOM_NONE;
    return true;
}

void SetCounters(benchmark::State& state)
{
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ns_per_instance"] = benchmark::Counter(double(state.iterations()) * kInstances,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DrawRoom(benchmark::State& state)
{
    static const bool started = StartGame();
    if (!started) {
        state.SkipWithError("no software OpenGL 4.5 core device, or the game did not load");
        return;
    }
    const double start = Bench_Now();
    for (auto _ : state) {
        Start_Frame();
        DrawRoom();
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    g_stage.Add(Bench_Now() - start, int64_t(state.iterations()));
    SetCounters(state);
}

// The stage's own cost: the same room with every instance invisible (the
// clears, the walks and the copy of the application surface to the window).
void BM_DrawRoomHidden(benchmark::State& state)
{
    static const bool started = StartGame();
    if (!started) {
        state.SkipWithError("no software OpenGL 4.5 core device, or the game did not load");
        return;
    }
    for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance)
        instance->instanceFlags &= ~INSTANCE_FLAG_VISIBLE;
    const double start = Bench_Now();
    for (auto _ : state) {
        Start_Frame();
        DrawRoom();
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    g_hidden.Add(Bench_Now() - start, int64_t(state.iterations()));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance)
        instance->instanceFlags |= INSTANCE_FLAG_VISIBLE;
}

// A two-point open path of the length given, along the window's middle row,
// drawn and flushed each frame.
void BM_DrawPath(benchmark::State& state)
{
    static const bool started = StartGame();
    if (!started) {
        state.SkipWithError("no software OpenGL 4.5 core device, or the game did not load");
        return;
    }
    CPath path;
    path.SetClosed(false);
    path.AddPoint(0.0f, float(kHeight / 2), 100.0f);
    path.AddPoint(float(state.range(0)), float(kHeight / 2), 100.0f);
    for (auto _ : state) {
        Start_Frame();
        path.Draw(0.0f, 0.0f, true);
        VertexBuilder_Flush();
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
}

BENCHMARK(BM_DrawRoom)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawRoomHidden)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawPath)->Arg(2000000)->Arg(200000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    if (g_stage.frames && g_hidden.frames)
        printf("draw stage %.2f ms/frame (%.1f fps) with %d sprites, %.2f ms/frame with none drawn "
               "(RenderBench gives the renderer's quads over hand-written GL)\n",
               g_stage.PerFrame() * 1000, 1 / g_stage.PerFrame(), kInstances, g_hidden.PerFrame() * 1000);
    return 0;
}
