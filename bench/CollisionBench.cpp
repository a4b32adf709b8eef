// Collision queries at scale:
// - collision_point through the builtin table and through the compiled
//   game's direct entry on every pixel of a precise 4096 x 4096 sprite with
//   one instance in the room (16.7M calls);
// - position_meeting, collision_rectangle and place_meeting through the
//   collision tree among 10k instances, in ns per query;
// - a collision pass over 10k moving instances with collision events;
// - move_contact_all with no limit and nothing ahead, against a walk of
//   10,000 pixels to a wall, one pixel at a time (within 10x of it);
// - move_contact_solid(270, 2000) falling 1,496 pixels onto a solid floor
//   beside 100,000 instances 100,000 pixels to its left, active and then
//   deactivated, against a fall of 896 pixels, under the 1,000 steps after
//   which a walk looks ahead (goal: within 5x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Collision/Collision_Events.h"
#include "Files/Collision/Collision_Move.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "Files/Function/Game/Game_Register.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "bench/support/FrameTimes.h"
#include "bench/support/OneObjectWorld.h"

namespace {

constexpr int32_t kImage = 4096;
constexpr int32_t kCrowd = 10000;

int64_t g_Hits = 0;

void OnCollision(VXObjectBase*, VXObjectBase*)
{
    ++g_Hits;
}

// The running room, the builtin table, and one object whose instances
// collide with each other.
int32_t World()
{
    static const int32_t object = [] {
        const int32_t made = Bench_OneObjectWorld("lxl_Object_bench_Collision_0", OnCollision);
        InitGameFunctions();
        Bench_RunOnEvent(made, Event_Key(EVENT_COLLISION, made));
        Object_Find(made)->flags |= OBJECT_COLLISIONS;
        return made;
    }();
    return object;
}

int32_t SpriteFrom(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, bool precise)
{
    const int32_t index = Sprite_AddEmpty();
    Sprite_Get(index)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, 1, precise, true,
                                      false, 0, 0, true);
    return index;
}

// A disc with scattered holes: about half the pixels are solid.
int32_t PreciseImage()
{
    static int32_t sprite = -1;
    if (sprite >= 0)
        return sprite;
    std::vector<uint32_t> pixels(size_t(kImage) * kImage, 0);
    for (int32_t y = 0; y < kImage; ++y) {
        for (int32_t x = 0; x < kImage; ++x) {
            const int64_t dx = x - kImage / 2, dy = y - kImage / 2;
            const bool solid = dx * dx + dy * dy < int64_t(kImage) * kImage / 4 && (x ^ y) % 7 != 0;
            pixels[size_t(y) * kImage + size_t(x)] = solid ? 0xFF0000FFu : 0u;
        }
    }
    sprite = SpriteFrom(pixels, kImage, kImage, true);
    return sprite;
}

RValue Real(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

void BM_CollisionPointScan(benchmark::State& state)
{
    const int32_t object = World();
    Bench_ClearRoom();
    CInstance* instance = Command_CreateInstanceDepth(object, 0.0f, 0.0f, 0, nullptr, nullptr);
    instance->SetSpriteIndex(PreciseImage());
    int32_t id = -1;
    Function_Find("collision_point", &id);
    RValue args[5] = {Real(0), Real(0), Real(object), Real(1), Real(0)};
    RValue* argv[5] = {&args[0], &args[1], &args[2], &args[3], &args[4]};
    int64_t found = 0;
    for (auto _ : state) {
        for (int32_t y = 0; y < kImage; ++y) {
            args[1].real = y;
            for (int32_t x = 0; x < kImage; ++x) {
                args[0].real = x;
                RValue result;
                RValue_SetUndefined(&result);
                Builtin_Call(nullptr, nullptr, &result, 5, id, argv);
                found += RValue_Kind(&result) == VALUE_REF;
            }
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["ns_per_call"] = benchmark::Counter(double(state.iterations()) * kImage * kImage,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CollisionPointScan)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same scan on the compiled game's road: the direct entry, its
// arguments read from the loop's counters.
void BM_CollisionPointScanDirect(benchmark::State& state)
{
    const int32_t object = World();
    Bench_ClearRoom();
    CInstance* instance = Command_CreateInstanceDepth(object, 0.0f, 0.0f, 0, nullptr, nullptr);
    instance->SetSpriteIndex(PreciseImage());
    RValue x = Real(0), y = Real(0);
    int64_t found = 0;
    for (auto _ : state) {
        for (y.real = 0; y.real < kImage; y.real += 1) {
            for (x.real = 0; x.real < kImage; x.real += 1) {
                found += LXL_collision_point(nullptr, nullptr, float(x.real), float(y.real), object, true, false) ? 1
                                                                                                                  : 0;
                benchmark::ClobberMemory();
            }
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["ns_per_call"] = benchmark::Counter(double(state.iterations()) * kImage * kImage,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CollisionPointScanDirect)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10k instances of 16 x 16 boxes scattered over a 4000 x 4000 room.
std::vector<CInstance*> Crowd(int32_t object)
{
    Bench_ClearRoom();
    std::vector<uint32_t> block(16 * 16, 0xFF0000FFu);
    const int32_t sprite = SpriteFrom(block, 16, 16, false);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> place(0.0f, 4000.0f);
    std::vector<CInstance*> crowd;
    for (int32_t i = 0; i < kCrowd; ++i) {
        CInstance* instance = Command_CreateInstanceDepth(object, place(rng), place(rng), 0, nullptr, nullptr);
        instance->SetSpriteIndex(sprite);
        crowd.push_back(instance);
    }
    return crowd;
}

template <typename Query>
void RunQueries(benchmark::State& state, Query query)
{
    const int32_t object = World();
    std::vector<CInstance*> crowd = Crowd(object);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> place(0.0f, 4000.0f);
    int64_t hits = 0;
    for (auto _ : state)
        hits += query(crowd[rng() % crowd.size()], place(rng), place(rng), object) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
}

void BM_PositionMeeting(benchmark::State& state)
{
    int32_t id = -1;
    Function_Find("position_meeting", &id);
    RunQueries(state, [id](CInstance*, float x, float y, int32_t object) {
        RValue args[3] = {Real(x), Real(y), Real(object)};
        RValue* argv[3] = {&args[0], &args[1], &args[2]};
        RValue result;
        RValue_SetUndefined(&result);
        Builtin_Call(nullptr, nullptr, &result, 3, id, argv);
        return result.real != 0;
    });
}
BENCHMARK(BM_PositionMeeting)->Unit(benchmark::kNanosecond);

void BM_CollisionRectangle(benchmark::State& state)
{
    int32_t id = -1;
    Function_Find("collision_rectangle", &id);
    RunQueries(state, [id](CInstance* self, float x, float y, int32_t object) {
        RValue args[7] = {Real(x), Real(y), Real(x + 40), Real(y + 40), Real(object), Real(0), Real(1)};
        RValue* argv[7] = {&args[0], &args[1], &args[2], &args[3], &args[4], &args[5], &args[6]};
        RValue result;
        RValue_SetUndefined(&result);
        Builtin_Call(self, nullptr, &result, 7, id, argv);
        return RValue_Kind(&result) == VALUE_REF;
    });
}
BENCHMARK(BM_CollisionRectangle)->Unit(benchmark::kNanosecond);

void BM_PlaceMeeting(benchmark::State& state)
{
    int32_t id = -1;
    Function_Find("place_meeting", &id);
    RunQueries(state, [id](CInstance* self, float x, float y, int32_t object) {
        RValue args[3] = {Real(x), Real(y), Real(object)};
        RValue* argv[3] = {&args[0], &args[1], &args[2]};
        RValue result;
        RValue_SetUndefined(&result);
        Builtin_Call(self, nullptr, &result, 3, id, argv);
        return result.real != 0;
    });
}
BENCHMARK(BM_PlaceMeeting)->Unit(benchmark::kNanosecond);

// Every instance moves by its speed, then the collision pass runs.
void BM_CollisionPassWithMovingInstances(benchmark::State& state)
{
    const int32_t object = World();
    std::vector<CInstance*> crowd = Crowd(object);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> speed(-3.0f, 3.0f);
    for (CInstance* instance : crowd) {
        instance->SetHSpeed(speed(rng));
        instance->SetVSpeed(speed(rng));
    }
    HandleCollision();
    for (auto _ : state) {
        for (CInstance* instance : crowd)
            instance->SetPosition(instance->x + instance->hspeed, instance->y + instance->vspeed);
        HandleCollision();
    }
    state.counters["events"] = benchmark::Counter(double(g_Hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CollisionPassWithMovingInstances)->Unit(benchmark::kMillisecond);

// A 4 x 4 block at (0, 0) walking right; a wall of the same block at x
// 10,004, or none.
void MoveContact(benchmark::State& state, bool wall, float maxDistance)
{
    const int32_t object = World();
    Bench_ClearRoom();
    const std::vector<uint32_t> block(16, 0xFF0000FFu);
    const int32_t sprite = SpriteFrom(block, 4, 4, false);
    CInstance* self = Command_CreateInstanceDepth(object, 0.0f, 0.0f, 0, nullptr, nullptr);
    self->SetSpriteIndex(sprite);
    if (wall)
        Command_CreateInstanceDepth(object, 10004.0f, 0.0f, 0, nullptr, nullptr)->SetSpriteIndex(sprite);
    for (auto _ : state) {
        self->SetPosition(0.0f, 0.0f);
        Command_MoveContact(self, 0.0f, maxDistance, true);
    }
    state.counters["x"] = self->x;
}

void BM_MoveContactNothingAhead(benchmark::State& state)
{
    MoveContact(state, false, INFINITY);
}
BENCHMARK(BM_MoveContactNothingAhead)->Unit(benchmark::kMillisecond);

void BM_MoveContactToAWall(benchmark::State& state)
{
    MoveContact(state, true, 20000.0f);
}
BENCHMARK(BM_MoveContactToAWall)->Unit(benchmark::kMillisecond);

constexpr int32_t kFarCrowd = 100000;

// ms per fall, [deactivated][long].
double g_FallTimes[2][2] = {};

// Every instance of the room, deactivated ones too, destroyed.
void ClearRoomWithDeactivated()
{
    for (CInstance* instance = Room_Current->inactiveHead; instance; instance = instance->nextInstance)
        instance->Activate();
    UpdateActiveLists();
    Bench_ClearRoom();
}

// A 4 x 4 block at (0, 0) falling onto a solid floor at y 900 or 1500,
// beside the crowd of 4 x 4 blocks 100,000 pixels to its left; all of an
// object without collision events.
void FallBesideAFarCrowd(benchmark::State& state, bool deactivated, bool longFall)
{
    World();
    static const int32_t object = Object_AddInternal();
    ClearRoomWithDeactivated();
    const std::vector<uint32_t> block(16, 0xFF0000FFu);
    const int32_t sprite = SpriteFrom(block, 4, 4, false);
    for (int32_t i = 0; i < kFarCrowd; ++i) {
        CInstance* far = Command_CreateInstanceDepth(object, -100000.0f - float(i % 300) * 20.0f,
                                                     float(i / 300) * 20.0f, 0, nullptr, nullptr);
        far->SetSpriteIndex(sprite);
        if (deactivated)
            far->Deactivate();
    }
    UpdateActiveLists();
    CInstance* self = Command_CreateInstanceDepth(object, 0.0f, 0.0f, 0, nullptr, nullptr);
    self->SetSpriteIndex(sprite);
    const float floorY = longFall ? 1500.0f : 900.0f;
    CInstance* floor = Command_CreateInstanceDepth(object, 0.0f, floorY, 0, nullptr, nullptr);
    floor->SetSpriteIndex(sprite);
    floor->instanceFlags |= INSTANCE_FLAG_SOLID;
    floor->MarkBoundingBoxDirty();
    const double start = Bench_Now();
    for (auto _ : state) {
        self->SetPosition(0.0f, 0.0f);
        Command_MoveContact(self, 270.0f, 2000.0f, false);
    }
    g_FallTimes[deactivated][longFall] = (Bench_Now() - start) * 1e3 / double(state.iterations());
    if (self->y != floorY - 4.0f)
        state.SkipWithError("the fall did not end on the floor");
    state.counters["y"] = self->y;
    ClearRoomWithDeactivated();
}

void BM_FallBesideAFarCrowd(benchmark::State& state)
{
    FallBesideAFarCrowd(state, state.range(0) != 0, state.range(1) != 0);
}
BENCHMARK(BM_FallBesideAFarCrowd)
    ->ArgNames({"deactivated", "long"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    for (const bool deactivated : {false, true}) {
        const double longFall = g_FallTimes[deactivated][1], shortFall = g_FallTimes[deactivated][0];
        if (longFall > 0 && shortFall > 0)
            printf("fall of 1,496 px beside 100,000 %s instances %.3f ms, of 896 px %.3f ms: ratio %.2f (goal <= 5)\n",
                   deactivated ? "deactivated" : "active", longFall, shortFall, longFall / shortFall);
    }
    return 0;
}
