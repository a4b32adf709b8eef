// The physics world's frame against the library's bare step, in the same
// binary on the same scene: 1,000 dynamic boxes dropped in columns onto
// static ground, each with its instance, stepped through the first 120
// frames of their settling (one step of 1/60 s a frame).
// - BM_PhysicsWorldUpdate: PhysicsWorldUpdate per frame (contact records,
//   instances following their bodies, collision-event dispatch);
// - BM_BareStep: b2World::Step per frame on a world without listener or filter.
// Goal: PhysicsWorldUpdate within 1.2x of the bare step.
#include <benchmark/benchmark.h>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Object.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Physics/Physics_Library.h"
#include "Files/Room/Room.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kBoxes = 1000;
constexpr int kColumns = 25;
constexpr int kFrames = 120;
constexpr float kScale = 0.1f;
constexpr float kTimeStep = 1.0f / 60.0f;
constexpr int32_t kIterations = 10;

// One object and a running room with an instance per box.
const std::vector<CInstance*>& Instances()
{
    static std::vector<CInstance*> instances;
    if (!instances.empty())
        return instances;
    MemoryManager_Init();
    g_GC.allocationGeneration = GC_LOAD_GENERATION;
    GCGen_Remember(&g_GC.generations[GC_LOAD_GENERATION], Variable_CreateGlobalObject(0));
    g_GC.allocationGeneration = 0;
    const int32_t object = Object_AddInternal();
    Room_Current = new CRoom();
    for (int i = 0; i < kBoxes; ++i)
        instances.push_back(Command_CreateInstanceDepth(object, 0.0f, 0.0f, 0, nullptr, nullptr));
    return instances;
}

// Ground, then the boxes in columns a little apart, each a metre high; with
// instances, each body gets the instance as user data and a physics record.
void BuildScene(b2World* world, const std::vector<CInstance*>* instances)
{
    b2BodyDef groundDef;
    groundDef.position.Set(25.0f, 60.0f);
    b2PolygonShape ground;
    ground.SetAsBox(40.0f, 1.0f);
    b2FixtureDef groundFixture;
    groundFixture.shape = &ground;
    Physics_CreateFixture(Physics_CreateBody(world, groundDef), groundFixture, 1, ~0u);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2FixtureDef boxFixture;
    boxFixture.shape = &box;
    boxFixture.density = 1.0f;
    boxFixture.friction = 0.6f;
    for (int i = 0; i < kBoxes; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(1.0f + float(i % kColumns) * 2.0f, 58.0f - float(i / kColumns) * 1.1f);
        if (!instances) {
            world->CreateBody(&def)->CreateFixture(&boxFixture);
            continue;
        }
        CInstance* instance = (*instances)[size_t(i)];
        def.userData.pointer = reinterpret_cast<uintptr_t>(instance);
        b2Body* body = Physics_CreateBody(world, def);
        Physics_CreateFixture(body, boxFixture, 1, ~0u);
        auto* object = new CPhysicsObject;
        object->body = body;
        instance->physicsObject = object;
    }
}

void BM_PhysicsWorldUpdate(benchmark::State& state)
{
    const std::vector<CInstance*>& instances = Instances();
    for (auto _ : state) {
        state.PauseTiming();
        auto* world = new CPhysicsWorld(kScale, 60);
        world->iterations = kIterations;
        BuildScene(world->world, &instances);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
            PhysicsWorldUpdate(world, 60, false);
        state.PauseTiming();
        delete world;
        state.ResumeTiming();
    }
    state.counters["time_per_frame"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsWorldUpdate)->Unit(benchmark::kMillisecond);

void BM_BareStep(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto* world = new b2World(b2Vec2(0.0f, 10.0f));
        BuildScene(world, nullptr);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
            world->Step(kTimeStep, kIterations, kIterations);
        state.PauseTiming();
        delete world;
        state.ResumeTiming();
    }
    state.counters["time_per_frame"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
