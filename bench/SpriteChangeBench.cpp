// A sprite change made from every instance's create event, as a game that
// sets the collision mask of the sprite each instance shows: N instances
// each made through instance_create_depth's core, whose create event gives
// the instance a sprite of its own and changes that sprite's mask. Reported
// in ns per instance at 2,000 and 32,000 instances (goal: the change costs
// the same at both, as it reaches only the instances that show the sprite),
// beside the same creation without the change, and the mask changes alone
// once all the instances exist.
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Settings.h"
#include "Files/Sprite/Sprite_Table.h"
#include "bench/support/OneObjectWorld.h"

namespace {

constexpr int32_t kSide = 4;

std::vector<int32_t> g_Sprites;
size_t g_NextSprite = 0;
bool g_ChangeInCreate = true;

// The sprites, one an instance; made once for the largest count.
void MakeSprites(size_t count)
{
    const std::vector<uint32_t> pixels(kSide * kSide, 0xFF0000FFu);
    while (g_Sprites.size() < count) {
        const int32_t index = Sprite_AddEmpty();
        Sprite_Get(index)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), kSide, kSide, 1, false,
                                          false, false, 0, 0, false);
        g_Sprites.push_back(index);
    }
}

void ChangeMask(int32_t sprite)
{
    const SpriteBox box{0.0f, 0.0f, float(kSide - 2), float(kSide - 2)};
    Sprite_SetCollisionMask(Sprite_Get(sprite), false, 2, box, 1, 0);
}

// The create event: a sprite of its own, whose mask it then changes.
void Create(VXObjectBase* self, VXObjectBase*)
{
    const int32_t sprite = g_Sprites[g_NextSprite++];
    static_cast<CInstance*>(self)->SetSpriteIndex(sprite);
    if (g_ChangeInCreate)
        ChangeMask(sprite);
}

// One object with that create event, and a running room.
int32_t World()
{
    static const int32_t object = [] {
        const int32_t made = Bench_OneObjectWorld("lxl_Object_bench_Create_0", Create);
        Bench_RunOnEvent(made, Event_Key(EVENT_CREATE, 0));
        return made;
    }();
    return object;
}

void CreateInstances(benchmark::State& state, bool change)
{
    const int32_t object = World();
    g_ChangeInCreate = change;
    const auto count = int32_t(state.range(0));
    MakeSprites(size_t(count));
    for (auto _ : state) {
        g_NextSprite = 0;
        for (int32_t i = 0; i < count; ++i)
            Command_CreateInstanceDepth(object, 0.0f, 0.0f, 0, nullptr, nullptr);
        state.PauseTiming();
        Bench_ClearRoom();
        state.ResumeTiming();
    }
    state.counters["ns_per_instance"] = benchmark::Counter(double(state.iterations()) * count,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CreateEventSpriteChange(benchmark::State& state)
{
    CreateInstances(state, true);
}
BENCHMARK(BM_CreateEventSpriteChange)->Arg(2000)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_CreateEventSpriteOnly(benchmark::State& state)
{
    CreateInstances(state, false);
}
BENCHMARK(BM_CreateEventSpriteOnly)->Arg(2000)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_SpriteChangeAmongInstances(benchmark::State& state)
{
    const int32_t object = World();
    const auto count = int32_t(state.range(0));
    MakeSprites(size_t(count));
    g_NextSprite = 0;
    for (int32_t i = 0; i < count; ++i)
        Command_CreateInstanceDepth(object, 0.0f, 0.0f, 0, nullptr, nullptr);
    for (auto _ : state) {
        for (int32_t i = 0; i < count; ++i)
            ChangeMask(g_Sprites[size_t(i)]);
    }
    state.counters["ns_per_change"] = benchmark::Counter(double(state.iterations()) * count,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Bench_ClearRoom();
}
BENCHMARK(BM_SpriteChangeAmongInstances)->Arg(2000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
