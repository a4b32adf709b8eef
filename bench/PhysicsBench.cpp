// The physics world's frame against the library's bare step, in the same
// binary on the same scene: 1,000 dynamic boxes dropped in columns onto
// static ground, each with its instance, stepped through the first 120
// frames of their settling (one step of 1/60 s a frame).
// - BM_PhysicsWorldUpdate: PhysicsWorldUpdate per frame (contact records,
//   instances following their bodies, collision-event dispatch);
// - BM_BareStep: b2World::Step per frame on a world without listener or filter.
// Goal: PhysicsWorldUpdate within 1.2x of the bare step.
// - BM_PendulumSteps: 10^3 and 10^4 pendulums, every joint awake, the
//   layer's step against the library's on a twin world. Goal: within 1.2x.
// A world's first frame against its next, on 10,000 boxes packed in 100
// columns of 100 on the ground, each touching its neighbours, with their
// instances: the first frame makes every contact and reports every resting
// contact at once, the next finds them made.
// - BM_FirstFrameOfTouchingBodies: first_ms and next_ms, the two frames'
//   PhysicsWorldUpdate, and their ratio. Goal: the first within 5x the next.
// - BM_TouchingBodiesGoneInTheirEvents: on the same scene after one step,
//   the collision-event dispatch with every record's first body taken away
//   as it comes (what instance_change to an object without physics does in
//   a collision event), against next_ms. Goal: within 1x the next frame.
// Creating 1,000 instances of an object that uses physics (a 16 x 16 box
// polygon) in a room with a world, each getting its body from the object's
// shape, against making the same bodies and fixtures with bare library calls:
// - BM_CreatePhysicsInstances: instance creation with the body bind and the
//   filter refresh after each new body;
// - BM_CreatePlainInstances: the same instances of an object without physics,
//   what instance creation costs by itself;
// - BM_BareCreateBodies: b2World::CreateBody and b2Body::CreateFixture.
// Goal: BM_CreatePhysicsInstances within 3x of the bare calls.
// Joints, on 1,001 bodies in a line with a joint between each neighbour:
// - BM_JointGetValue, BM_JointSetValue: CPhysicsJoint::GetValue and
//   SetValue over a mix of kinds and properties on 1,000 joints, ns per
//   call; goal under 50 ns;
// - BM_CreateDeleteRevoluteJoints: 1,000 revolute joints made through the
//   world and deleted by number, against BM_BareCreateDestroyRevoluteJoints,
//   the same definitions through b2World::CreateJoint and DestroyJoint;
//   time per pair; goal within 1.5x of the bare calls.
// Jointed bodies going, 10^4 against 10^5 (n bodies in a line, a joint
// between each neighbour), in proportion to n:
// - BM_RemoveJointedBodies: distance joints; every body destroyed as the
//   step's removal pass destroys the bodies of destroyed instances
//   (CPhysicsWorld_DestroyBody), its joints with it;
// - BM_LeaveRoomWithJointsAndAGear: revolute joints and one gear driving the
//   first two; the room left: each body released as its instance goes
//   (CPhysicsObject_Destroy), then the world deleted;
// - BM_MassChangesAroundAHub: every body but the first pinned to it by a
//   revolute joint; each pinned body's mass set (physics_mass_properties),
//   which judges its joints and the gears that drive them.
// Counter growth on the 10^5 row: its time over the 10^4 row's. Goal: each
// within 30x; the hub's within 60x, as its 10^5 scene outgrows the caches
// (a walk of the hub's joints for each change made it 300x).
// Builtins through Builtin_Call, on the same joint scene, ns per call; goal
// under 150 ns each:
// - BM_BuiltinApplyForce: physics_apply_force on self's body;
// - BM_BuiltinJointGetValue: physics_joint_get_value over the joints' kinds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Function/Physics/Physics_Register.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Object.h"
#include "Files/Physics/Box2D/Physics_Library.h"
#include "Files/Physics/PhysicsContact.h"
#include "Files/Physics/PhysicsContactStack.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsParticles.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/MemoryManager.h"
#include "bench/support/FrameTimes.h"
#include "bench/support/RawGL.h"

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

// A static ground, two metres high, centred at (x, y).
void AddGround(b2World* world, float x, float y, float halfWidth)
{
    b2BodyDef def;
    def.position.Set(x, y);
    b2PolygonShape ground;
    ground.SetAsBox(halfWidth, 1.0f);
    b2FixtureDef fixture;
    fixture.shape = &ground;
    Physics_CreateFixture(Physics_CreateBody(world, def), fixture, 1, ~0u);
}

// A dynamic box a metre wide centred at (x, y); with an instance, the body
// gets it as user data and the instance a physics record of the body.
void AddBox(b2World* world, float x, float y, CInstance* instance)
{
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1.0f;
    fixture.friction = 0.6f;
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(x, y);
    if (!instance) {
        world->CreateBody(&def)->CreateFixture(&fixture);
        return;
    }
    def.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    b2Body* body = Physics_CreateBody(world, def);
    Physics_CreateFixture(body, fixture, 1, ~0u);
    if (instance->physicsObject)
        CPhysicsObject_Free(instance->physicsObject);
    instance->physicsObject = new CPhysicsObject;
    instance->physicsObject->body = body;
}

// Ground, then the boxes in columns a little apart, each a metre high.
void BuildScene(b2World* world, const std::vector<CInstance*>* instances)
{
    AddGround(world, 25.0f, 60.0f, 40.0f);
    for (int i = 0; i < kBoxes; ++i)
        AddBox(world, 1.0f + float(i % kColumns) * 2.0f, 58.0f - float(i / kColumns) * 1.1f,
               instances ? (*instances)[size_t(i)] : nullptr);
}

constexpr int kTouchingBoxes = 10000;
constexpr int kTouchingColumns = 100;

const std::vector<CInstance*>& TouchingInstances()
{
    static std::vector<CInstance*> instances;
    if (!instances.empty())
        return instances;
    Instances();
    const int32_t object = Object_AddInternal();
    for (int i = 0; i < kTouchingBoxes; ++i)
        instances.push_back(Command_CreateInstanceDepth(object, 0.0f, 0.0f, 0, nullptr, nullptr));
    return instances;
}

// Ground, then the boxes side by side and on top of one another, a metre each.
void BuildTouchingScene(b2World* world, const std::vector<CInstance*>& instances)
{
    AddGround(world, 50.0f, 101.0f, 60.0f);
    for (int i = 0; i < kTouchingBoxes; ++i)
        AddBox(world, 0.5f + float(i % kTouchingColumns), 99.5f - float(i / kTouchingColumns), instances[size_t(i)]);
}

// A world of the touching scene, made outside the timing.
CPhysicsWorld* TouchingWorld(const std::vector<CInstance*>& instances)
{
    auto* world = new CPhysicsWorld(kScale, 60);
    world->iterations = kIterations;
    BuildTouchingScene(world->world, instances);
    return world;
}

double FrameMilliseconds(CPhysicsWorld* world)
{
    const auto start = std::chrono::steady_clock::now();
    PhysicsWorldUpdate(world, 60, false);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_FirstFrameOfTouchingBodies(benchmark::State& state)
{
    const std::vector<CInstance*>& instances = TouchingInstances();
    double first = 0.0;
    double next = 0.0;
    for (auto _ : state) {
        CPhysicsWorld* world = TouchingWorld(instances);
        const double one = FrameMilliseconds(world);
        const double two = FrameMilliseconds(world);
        first += one;
        next += two;
        state.SetIterationTime((one + two) / 1000.0);
        delete world;
    }
    const double runs = double(state.iterations());
    state.counters["first_ms"] = first / runs;
    state.counters["next_ms"] = next / runs;
    state.counters["ratio"] = first / next;
}
BENCHMARK(BM_FirstFrameOfTouchingBodies)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The dispatch loop's pops, each record's first dynamic body destroyed as
// its events would: every destruction clears the body's fixtures from the
// records left.
double DispatchDestroyingMilliseconds(CPhysicsWorld* world)
{
    const auto start = std::chrono::steady_clock::now();
    while (PhysicsContact* contact = PhysicsContactStack_Pop(&world->contactStack)) {
        if (!contact->fixtureA || contact->fixtureA->GetBody()->GetType() != b2_dynamicBody)
            continue;
        CInstance* instance = Physics_BodyInstance(contact->fixtureA->GetBody());
        CPhysicsWorld_DestroyBody(world, instance->physicsObject);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_TouchingBodiesGoneInTheirEvents(benchmark::State& state)
{
    const std::vector<CInstance*>& instances = TouchingInstances();
    double dispatch = 0.0;
    double next = 0.0;
    for (auto _ : state) {
        CPhysicsWorld* world = TouchingWorld(instances);
        FrameMilliseconds(world);
        next += FrameMilliseconds(world);
        Physics_Step(world->world, 1.0f / 60.0f, kIterations);
        const double one = DispatchDestroyingMilliseconds(world);
        dispatch += one;
        state.SetIterationTime(one / 1000.0);
        delete world;
    }
    const double runs = double(state.iterations());
    state.counters["dispatch_ms"] = dispatch / runs;
    state.counters["next_ms"] = next / runs;
    state.counters["ratio"] = dispatch / next;
}
BENCHMARK(BM_TouchingBodiesGoneInTheirEvents)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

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

constexpr int kPendulumFrames = 60;

// n pendulums: balls on two-metre arms, each hanging from the static ground
// by a revolute joint, started level so that every joint swings awake, five
// metres apart so that none touches another.
b2World* PendulumWorld(int n)
{
    auto* world = new b2World(b2Vec2(0.0f, 10.0f));
    b2BodyDef groundDef;
    b2Body* ground = world->CreateBody(&groundDef);
    b2CircleShape ball;
    ball.m_radius = 0.25f;
    b2FixtureDef fixture;
    fixture.shape = &ball;
    fixture.density = 1.0f;
    for (int i = 0; i < n; ++i) {
        const b2Vec2 pivot(5.0f * float(i % 100), 5.0f * float(i / 100));
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = pivot + b2Vec2(2.0f, 0.0f);
        b2Body* body = world->CreateBody(&def);
        body->CreateFixture(&fixture);
        b2RevoluteJointDef joint;
        joint.Initialize(ground, body, pivot);
        world->CreateJoint(&joint);
    }
    return world;
}

// The layer's step (Physics_Step, which judges every awake joint's carried
// impulse first) against the library's own on a twin world, the frames of
// the two interleaved. Goal: layer_ms within 1.2x of bare_ms.
void BM_PendulumSteps(benchmark::State& state)
{
    const int n = int(state.range(0));
    double layer = 0.0;
    double bare = 0.0;
    for (auto _ : state) {
        std::unique_ptr<b2World> mine(PendulumWorld(n));
        std::unique_ptr<b2World> theirs(PendulumWorld(n));
        double iteration = 0.0;
        for (int frame = 0; frame < kPendulumFrames; ++frame) {
            auto start = std::chrono::steady_clock::now();
            Physics_Step(mine.get(), kTimeStep, kIterations);
            const double one =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            start = std::chrono::steady_clock::now();
            theirs->Step(kTimeStep, kIterations, kIterations);
            bare += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            layer += one;
            iteration += one;
        }
        state.SetIterationTime(iteration / 1000.0);
    }
    const double steps = double(state.iterations()) * kPendulumFrames;
    state.counters["layer_ms"] = layer / steps;
    state.counters["bare_ms"] = bare / steps;
    state.counters["ratio"] = layer / bare;
}
BENCHMARK(BM_PendulumSteps)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

constexpr int kBodies = 1000;
const ObjectShapePoint kBoxPoints[] = {{0.0f, 0.0f}, {16.0f, 0.0f}, {16.0f, 16.0f}, {0.0f, 16.0f}};

// The object that uses physics, with its sprite.
int32_t PhysicsObjectIndex()
{
    static int32_t index = -1;
    if (index >= 0)
        return index;
    Instances();
    PhysicsObject_InstallServices();
    index = Object_AddInternal();
    CObject* object = Object_Find(index);
    object->spriteIndex = Sprite_AddEmpty();
    object->usesPhysics = true;
    object->collisionShape = 1;
    object->density = 1.0f;
    object->friction = 0.5f;
    object->awake = true;
    object->shapePointCount = 4;
    object->shapePoints = static_cast<ObjectShapePoint*>(LX_ALLOC(sizeof(kBoxPoints), false));
    memcpy(object->shapePoints, kBoxPoints, sizeof(kBoxPoints));
    return index;
}

// A fresh current room with a world, the earlier one freed with its instances.
void FreshPhysicsRoom()
{
    delete Room_Current;
    Room_Current = new CRoom();
    Room_Current->physicsWorld = new CPhysicsWorld(kScale, 60);
}

// 1,000 instances of the object made in a fresh room with a world each iteration.
void CreateInstances(benchmark::State& state, int32_t object)
{
    CRoom* start = Room_Current;
    Room_Current = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        FreshPhysicsRoom();
        state.ResumeTiming();
        for (int i = 0; i < kBodies; ++i)
            Command_CreateInstanceDepth(object, float(i % 40) * 20.0f, float(i / 40) * 20.0f, 0, nullptr, nullptr);
    }
    delete Room_Current;
    Room_Current = start;
}

void BM_CreatePhysicsInstances(benchmark::State& state)
{
    CreateInstances(state, PhysicsObjectIndex());
}
BENCHMARK(BM_CreatePhysicsInstances)->Unit(benchmark::kMillisecond);

void BM_CreatePlainInstances(benchmark::State& state)
{
    PhysicsObjectIndex();
    static const int32_t plain = Object_AddInternal();
    CreateInstances(state, plain);
}
BENCHMARK(BM_CreatePlainInstances)->Unit(benchmark::kMillisecond);

void BM_BareCreateBodies(benchmark::State& state)
{
    b2Vec2 points[4];
    for (int i = 0; i < 4; ++i)
        points[i].Set(kBoxPoints[i].x * kScale, kBoxPoints[i].y * kScale);
    b2PolygonShape shape;
    shape.Set(points, 4);
    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.density = 1.0f;
    fixture.friction = 0.5f;
    for (auto _ : state) {
        state.PauseTiming();
        auto* world = new b2World(b2Vec2(0.0f, 10.0f));
        state.ResumeTiming();
        for (int i = 0; i < kBodies; ++i) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(float(i % 40) * 20.0f * kScale, float(i / 40) * 20.0f * kScale);
            world->CreateBody(&def)->CreateFixture(&fixture);
        }
        state.PauseTiming();
        delete world;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareCreateBodies)->Unit(benchmark::kMillisecond);

// 10,000 particles (a 300 x 300 pixel block of water, radius 2 pixels)
// poured into a static box 600 pixels wide, stepped through the first 120
// frames of their settling, one step of 1/60 s a frame, with the bodies.
// Goal: under 4 ms a step on one core.
constexpr int kParticleFrames = 120;

CPhysicsWorld* ParticleScene()
{
    auto* world = new CPhysicsWorld(kScale, 60);
    b2BodyDef def;
    b2Body* box = Physics_CreateBody(world->world, def);
    const float sides[3][4] = {{30.0f, 81.0f, 31.0f, 1.0f}, {-1.0f, 50.0f, 1.0f, 31.0f}, {61.0f, 50.0f, 1.0f, 31.0f}};
    for (const float* side : sides) {
        b2PolygonShape shape;
        shape.SetAsBox(side[2], side[3], b2Vec2(side[0], side[1]), 0.0f);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        Physics_CreateFixture(box, fixture, 1, ~0u);
    }
    world->SetParticleRadius(2.0f);
    // 100 x 100 on the fill grid of groups: 0.75 x the diameter apart.
    for (int i = 0; i < 10000; ++i)
        world->CreateParticle(0, 150.0f + float(i % 100) * 3.0f, 450.0f + float(i / 100) * 3.0f, 0.0f, 0.0f, 0xFFFFFF,
                              1.0f, 0);
    return world;
}

void BM_ParticleStep(benchmark::State& state)
{
    Instances();
    int32_t particles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CPhysicsWorld* world = ParticleScene();
        particles = world->GetParticleCount();
        state.ResumeTiming();
        for (int frame = 0; frame < kParticleFrames; ++frame)
            PhysicsWorldUpdate(world, 60, false);
        state.PauseTiming();
        delete world;
        state.ResumeTiming();
    }
    state.counters["particles"] = particles;
    state.counters["time_per_step"] = benchmark::Counter(double(state.iterations()) * kParticleFrames,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleStep)->Unit(benchmark::kMillisecond);

// The first step of 100,000 particles in a lattice 1.25 pixels apart at the
// default radius (10 pixels): some 800 particles closer than a diameter to
// each, of which each takes its 64 nearest. Counters: the contacts made and
// the bytes of scratch the step holds at its end.
// Goal: under 1.5 s a step and 200 MB of scratch on one core.
constexpr int kCrowdedSide = 316;

size_t ParticleScratchBytes(const PhysicsParticleSystem& system)
{
    const PhysicsParticleTree& tree = system.tree;
    return system.proxies.capacity() * sizeof(PhysicsParticleProxy) +
        system.contacts.capacity() * sizeof(PhysicsParticleContact) + system.weights.capacity() * sizeof(float) +
        system.neighbourCounts.capacity() * sizeof(int32_t) + tree.points.capacity() * sizeof(b2Vec2) +
        (tree.order.capacity() + tree.place.capacity() + tree.taken.capacity()) * sizeof(int32_t) +
        tree.nodes.capacity() * sizeof(PhysicsParticleNode);
}

void BM_CrowdedParticleStep(benchmark::State& state)
{
    Instances();
    size_t contacts = 0;
    size_t scratch = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* world = new CPhysicsWorld(kScale, 60);
        world->SetGravity(0.0f, 0.0f);
        for (int i = 0; i < kCrowdedSide * kCrowdedSide; ++i)
            world->CreateParticle(0, float(i % kCrowdedSide) * 1.25f, float(i / kCrowdedSide) * 1.25f, 0.0f, 0.0f,
                                  0xFFFFFF, 1.0f, 0);
        state.ResumeTiming();
        PhysicsWorldUpdate(world, 60, false);
        state.PauseTiming();
        contacts = world->particles->system.contacts.size();
        scratch = ParticleScratchBytes(world->particles->system);
        delete world;
        state.ResumeTiming();
    }
    state.counters["contacts"] = double(contacts);
    state.counters["scratch_MB"] = double(scratch) / (1024.0 * 1024.0);
}
BENCHMARK(BM_CrowdedParticleStep)->Unit(benchmark::kMillisecond);

// DrawParticles of 10,000 particles, each a 32 x 32 sprite frame at a random
// place of a 1280 x 720 target, offscreen: a frame is clear, draw, end of
// frame and one pixel read back, so that the drawing is finished inside the
// timing. Beside it the same quads through the hand-written OpenGL reference
// scene the renderer benchmarks share.
// - BM_ParticleQuadsRawGL: the reference; run first;
// - BM_DrawParticles: the engine; its counter ratio_to_raw is its fastest
//   run's frame time over the reference's. Goal: within 1.5x.
constexpr int kDrawWidth = 1280;
constexpr int kDrawHeight = 720;
constexpr int kDrawParticles = 10000;
constexpr int kFrameSize = 32;
FrameTimes g_ParticleQuadsRaw;
FrameTimes g_ParticleQuadsEngine;

// The engine's textured vertex: u, v, colour, x, y, z.
struct QuadVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

// Top-left corners of the quads in pixels.
std::vector<b2Vec2> QuadCorners()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> across(0, kDrawWidth - kFrameSize);
    std::uniform_int_distribution<int> down(0, kDrawHeight - kFrameSize);
    std::vector<b2Vec2> corners(kDrawParticles);
    for (b2Vec2& corner : corners)
        corner.Set(float(across(random)), float(down(random)));
    return corners;
}

std::vector<uint32_t> FrameTexels()
{
    std::vector<uint32_t> texels(kFrameSize * kFrameSize);
    for (int y = 0; y < kFrameSize; ++y)
        for (int x = 0; x < kFrameSize; ++x)
            texels[size_t(y) * kFrameSize + size_t(x)] = uint32_t(x * 8) | uint32_t(y * 8) << 8 | 0x800000u |
                uint32_t((x + y) % 2 ? 255 : 128) << 24;
    return texels;
}

// The particles' quads in clip space, corners in the order the drawing writes them.
std::vector<QuadVertex> QuadVertices()
{
    std::vector<QuadVertex> vertices;
    vertices.reserve(size_t(kDrawParticles) * 6);
    const float sx = 2.0f / kDrawWidth;
    const float sy = 2.0f / kDrawHeight;
    for (const b2Vec2& corner : QuadCorners()) {
        const float x0 = corner.x * sx - 1.0f;
        const float y0 = 1.0f - corner.y * sy;
        const float x1 = x0 + kFrameSize * sx;
        const float y1 = y0 - kFrameSize * sy;
        const QuadVertex tl{0, 0, ~0u, x0, y0, 0}, tr{1, 0, ~0u, x1, y0, 0};
        const QuadVertex br{1, 1, ~0u, x1, y1, 0}, bl{0, 1, ~0u, x0, y1, 0};
        vertices.insert(vertices.end(), {tl, tr, br, br, bl, tl});
    }
    return vertices;
}

void BM_ParticleQuadsRawGL(benchmark::State& state)
{
    std::unique_ptr<RawGLScene> scene = RawGLScene::Create(state, kDrawWidth, kDrawHeight, kRawGLTexturedVertexShader,
                                                           kRawGLTexturedPixelShader, kRawGLTexturedLayout,
                                                           sizeof(QuadVertex));
    if (!scene)
        return;
    const std::vector<QuadVertex> vertices = QuadVertices();
    const std::vector<uint32_t> texels = FrameTexels();
    scene->SetTexture(kFrameSize, kFrameSize, texels.data());
    const double start = Bench_Now();
    for (auto _ : state) {
        scene->Clear();
        scene->StreamVertices(vertices.data(), vertices.size() * sizeof(QuadVertex));
        scene->Draw(vertices.size());
        benchmark::DoNotOptimize(scene->FinishFrame());
    }
    g_ParticleQuadsRaw.Add(Bench_Now() - start, int64_t(state.iterations()));
}
BENCHMARK(BM_ParticleQuadsRawGL)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawParticles(benchmark::State& state)
{
    Instances();
    if (!GR_D3D_Init(nullptr, kDrawWidth, kDrawHeight, 0)) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    const std::vector<uint32_t> texels = FrameTexels();
    const int32_t page = GR_Texture_CreateFromData(
        kFrameSize, kFrameSize, reinterpret_cast<const uint8_t*>(texels.data()), kFrameSize * kFrameSize * 4);
    static TexturePageEntry entry;
    entry = {0, 0, kFrameSize, kFrameSize, 0, 0, kFrameSize, kFrameSize, kFrameSize, kFrameSize, int16_t(page)};
    const int32_t sprite = Sprite_AddEmpty();
    Sprite_Get(sprite)->frames = {&entry};
    Sprite_Get(sprite)->num_subimages = 1;
    auto* world = new CPhysicsWorld(kScale, 60);
    for (const b2Vec2& corner : QuadCorners())
        world->CreateParticle(0, corner.x, corner.y, 0.0f, 0.0f, 0xFFFFFF, 1.0f, 0);
    const double start = Bench_Now();
    for (auto _ : state) {
        Start_Frame();
        GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
        world->DrawParticles(0, 0, sprite, 0);
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    g_ParticleQuadsEngine.Add(Bench_Now() - start, int64_t(state.iterations()));
    if (g_ParticleQuadsRaw.best > 0.0)
        state.counters["ratio_to_raw"] = g_ParticleQuadsEngine.best / g_ParticleQuadsRaw.best;
    delete world;
    Sprite_Get(sprite)->frames.clear();
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
}
BENCHMARK(BM_DrawParticles)->Unit(benchmark::kMillisecond)->UseRealTime();
constexpr int kJoints = 1000;

// A current room whose world holds a line of dynamic bodies (1,001 unless
// told) with their records.
struct JointScene {
    explicit JointScene(int count = kJoints + 1)
    {
        Instances();
        saved = Room_Current;
        Room_Current = new CRoom();
        world = new CPhysicsWorld(kScale, 60);
        Room_Current->physicsWorld = world;
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 1.0f;
        for (int i = 0; i < count; ++i) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(float(i) * 2.0f, 0.0f);
            b2Body* body = Physics_CreateBody(world->world, def);
            Physics_CreateFixture(body, fixture, 1, ~0u);
            auto* object = new CPhysicsObject;
            object->body = body;
            bodies.push_back(object);
        }
    }
    ~JointScene()
    {
        delete Room_Current;
        Room_Current = saved;
        for (CPhysicsObject* object : bodies)
            delete object;
    }
    JointScene(const JointScene&) = delete;
    JointScene& operator=(const JointScene&) = delete;

    // Pixels of body i's position, plus dx.
    float X(int i, float dx = 0.0f) const { return float(i) * 2.0f / kScale + dx; }

    // A joint of each kind in turn between bodies i and i + 1.
    CPhysicsJoint* Make(int i)
    {
        CPhysicsObject* a = bodies[size_t(i)];
        CPhysicsObject* b = bodies[size_t(i) + 1];
        int32_t id = -1;
        switch (i % 8) {
        case 0:
            id = world->CreateRevoluteJoint(a, b, X(i, 10.0f), 0.0f, -45.0f, 45.0f, true, 1.0f, 1.0f, true, false);
            break;
        case 1:
            id = world->CreatePrismaticJoint(a, b, X(i), 0.0f, 1.0f, 0.0f, -5.0f, 5.0f, true, 1.0f, 1.0f, true, false);
            break;
        case 2:
            id = world->CreateDistanceJoint(a, b, X(i), 0.0f, X(i + 1), 0.0f, false);
            break;
        case 3:
            id = world->CreateWheelJoint(a, b, X(i + 1), 0.0f, 0.0f, 1.0f, true, 1.0f, 1.0f, 4.0f, 0.5f, false);
            break;
        case 4:
            id = world->CreateWeldJoint(a, b, X(i, 10.0f), 0.0f, 0.0f, 2.0f, 0.3f, false);
            break;
        case 5:
            id = world->CreateFrictionJoint(a, b, X(i, 10.0f), 0.0f, 1.0f, 1.0f, false);
            break;
        case 6:
            id = world->CreateRopeJoint(a, b, X(i), 0.0f, X(i + 1), 0.0f, 30.0f, false);
            break;
        default:
            id = world->CreatePulleyJoint(a, b, X(i), -50.0f, X(i + 1), -50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, false);
            break;
        }
        return PhysicsJoint_Find(id);
    }

    CRoom* saved = nullptr;
    CPhysicsWorld* world = nullptr;
    std::vector<CPhysicsObject*> bodies;
};

// Readable on every kind, or on some, or on none: 0 to 24 and beyond.
const int32_t kReadProperties[] = {0, 4, 6, 7, 8, 9, 11, 12, 13, 15, 16, 17, 18, 19, 21, 22, 23, 25};
const int32_t kWriteProperties[] = {7, 10, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24};

template <size_t N>
void JointValues(benchmark::State& state, const int32_t (&properties)[N], bool write)
{
    JointScene scene;
    std::vector<CPhysicsJoint*> joints;
    for (int i = 0; i < kJoints; ++i)
        joints.push_back(scene.Make(i));
    Physics_Step(scene.world->world, kTimeStep, kIterations);
    size_t turn = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        const float value = float(1 + (turn & 1));
        for (size_t j = 0; j < joints.size(); ++j) {
            const int32_t property = properties[(j + turn) % N];
            if (write)
                joints[j]->SetValue(property, value);
            else
                sum += joints[j]->GetValue(property);
        }
        benchmark::DoNotOptimize(sum);
        ++turn;
    }
    state.counters["ns_per_call"] = benchmark::Counter(double(state.iterations()) * kJoints,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_JointGetValue(benchmark::State& state)
{
    JointValues(state, kReadProperties, false);
}
BENCHMARK(BM_JointGetValue)->Unit(benchmark::kMicrosecond);

// Writes 1 and 2 in turn.
void BM_JointSetValue(benchmark::State& state)
{
    JointValues(state, kWriteProperties, true);
}
BENCHMARK(BM_JointSetValue)->Unit(benchmark::kMicrosecond);

void BM_CreateDeleteRevoluteJoints(benchmark::State& state)
{
    JointScene scene;
    std::vector<int32_t> ids(kJoints);
    for (auto _ : state) {
        for (int i = 0; i < kJoints; ++i)
            ids[size_t(i)] = scene.world->CreateRevoluteJoint(scene.bodies[size_t(i)], scene.bodies[size_t(i) + 1],
                                                              scene.X(i, 10.0f), 0.0f, -45.0f, 45.0f, true, 0.0f, 0.0f,
                                                              false, false);
        for (int32_t id : ids)
            scene.world->DeleteJoint(id);
    }
    state.counters["time_per_pair"] = benchmark::Counter(double(state.iterations()) * kJoints,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateDeleteRevoluteJoints)->Unit(benchmark::kMicrosecond);

void BM_BareCreateDestroyRevoluteJoints(benchmark::State& state)
{
    JointScene scene;
    b2World* world = scene.world->world;
    std::vector<b2Joint*> joints(kJoints);
    for (auto _ : state) {
        for (int i = 0; i < kJoints; ++i) {
            b2Body* a = scene.bodies[size_t(i)]->body;
            b2Body* b = scene.bodies[size_t(i) + 1]->body;
            a->SetAwake(true);
            b->SetAwake(true);
            b2RevoluteJointDef def;
            def.Initialize(a, b, b2Vec2(scene.X(i, 10.0f) * kScale, 0.0f));
            def.enableLimit = true;
            def.lowerAngle = -45.0f * 3.1415927f / 180.0f;
            def.upperAngle = 45.0f * 3.1415927f / 180.0f;
            joints[size_t(i)] = world->CreateJoint(&def);
        }
        for (b2Joint* joint : joints)
            world->DestroyJoint(joint);
    }
    state.counters["time_per_pair"] = benchmark::Counter(double(state.iterations()) * kJoints,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareCreateDestroyRevoluteJoints)->Unit(benchmark::kMicrosecond);

// A line of n bodies, each neighbour pair joined; a revolute chain also gets one gear.
struct ChainScene : JointScene {
    ChainScene(int n, bool revolute) : JointScene(n)
    {
        std::vector<int32_t> joints;
        for (int i = 0; i + 1 < n; ++i) {
            CPhysicsObject* a = bodies[size_t(i)];
            CPhysicsObject* b = bodies[size_t(i) + 1];
            joints.push_back(revolute ? world->CreateRevoluteJoint(a, b, X(i, 10.0f), 0.0f, 0.0f, 0.0f, false, 0.0f,
                                                                   0.0f, false, false)
                                      : world->CreateDistanceJoint(a, b, X(i), 0.0f, X(i + 1), 0.0f, false));
        }
        if (revolute)
            world->CreateGearJoint(bodies[1], bodies[2], PhysicsJoint_Find(joints[0]), PhysicsJoint_Find(joints[1]),
                                   1.0f);
        // A step of no time finds the new contacts, as the frames after
        // their making would: the broad phase forgets the new bodies' moves.
        Physics_Step(world->world, 0.0f, kIterations);
    }
};

// Every body but the first pinned to it by a revolute joint.
struct HubScene : JointScene {
    explicit HubScene(int n) : JointScene(n)
    {
        for (int i = 1; i < n; ++i)
            world->CreateRevoluteJoint(bodies[size_t(i)], bodies[0], X(i, 10.0f), 0.0f, 0.0f, 0.0f, false, 0.0f, 0.0f,
                                       false, false);
    }
};

// The 10^4 rows' times, for the 10^5 rows' growth.
double g_RemoveBodies10k = 0.0;
double g_LeaveRoom10k = 0.0;
double g_HubMass10k = 0.0;

// Times the act on a fresh scene of n bodies each iteration; the growth
// counter on the 10^5 row.
template <typename Scene, typename Make, typename Act>
void GrowthRow(benchmark::State& state, double* tenThousand, Make make, Act act)
{
    const int n = int(state.range(0));
    double total = 0.0;
    for (auto _ : state) {
        std::unique_ptr<Scene> scene = make(n);
        const auto start = std::chrono::steady_clock::now();
        act(*scene);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double mean = total / double(state.iterations());
    if (n == 10000)
        *tenThousand = mean;
    else if (*tenThousand > 0.0)
        state.counters["growth"] = mean / *tenThousand;
}

template <typename Act>
void ChainRemoval(benchmark::State& state, bool revolute, double* tenThousand, Act remove)
{
    GrowthRow<ChainScene>(
        state, tenThousand, [revolute](int n) { return std::make_unique<ChainScene>(n, revolute); }, remove);
}

void BM_RemoveJointedBodies(benchmark::State& state)
{
    ChainRemoval(state, false, &g_RemoveBodies10k, [](ChainScene& scene) {
        for (CPhysicsObject* object : scene.bodies)
            CPhysicsWorld_DestroyBody(scene.world, object);
    });
}
BENCHMARK(BM_RemoveJointedBodies)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_LeaveRoomWithJointsAndAGear(benchmark::State& state)
{
    ChainRemoval(state, true, &g_LeaveRoom10k, [](ChainScene& scene) {
        for (CPhysicsObject* object : scene.bodies)
            CPhysicsObject_Destroy(object);
        delete Room_Current->physicsWorld;
        Room_Current->physicsWorld = nullptr;
    });
}
BENCHMARK(BM_LeaveRoomWithJointsAndAGear)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_MassChangesAroundAHub(benchmark::State& state)
{
    GrowthRow<HubScene>(
        state, &g_HubMass10k, [](int n) { return std::make_unique<HubScene>(n); },
        [](HubScene& scene) {
            for (size_t i = 1; i < scene.bodies.size(); ++i)
                CPhysicsObject_SetMassProperties(scene.bodies[i], 2.0f, 0.0f, 0.0f, 1.0f);
        });
}
BENCHMARK(BM_MassChangesAroundAHub)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The row of a physics builtin, the family registered once.
int32_t PhysicsBuiltinId(const char* name)
{
    static const bool registered = (InitPhysicsFunctions(), true);
    (void)registered;
    int32_t id = -1;
    Function_Find(name, &id);
    return id;
}

// Calls the row kJoints times a round with the arguments, as self.
void CallBuiltin(benchmark::State& state, const char* name, VXObjectBase* self, std::vector<RValue>& args,
                 const std::vector<int32_t>& firstArguments)
{
    const int32_t id = PhysicsBuiltinId(name);
    std::vector<RValue*> argv;
    for (RValue& arg : args)
        argv.push_back(&arg);
    for (auto _ : state) {
        for (int i = 0; i < kJoints; ++i) {
            if (!firstArguments.empty())
                RValue_SetReal(&args[0], firstArguments[size_t(i)]);
            RValue result;
            RValue_SetUndefined(&result);
            Builtin_Call(self, self, &result, int32_t(argv.size()), id, argv.data());
            benchmark::DoNotOptimize(result.real);
        }
    }
    state.counters["ns_per_call"] = benchmark::Counter(double(state.iterations()) * kJoints,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::vector<RValue> Reals(std::initializer_list<double> values)
{
    std::vector<RValue> args;
    for (double value : values) {
        RValue v;
        RValue_SetReal(&v, value);
        args.push_back(v);
    }
    return args;
}

void BM_BuiltinApplyForce(benchmark::State& state)
{
    JointScene scene;
    CInstance* self = Instances()[0];
    self->physicsObject = scene.bodies[0];
    std::vector<RValue> args = Reals({10.0, 5.0, 0.001, -0.001});
    CallBuiltin(state, "physics_apply_force", self, args, {});
    self->physicsObject = nullptr;
}
BENCHMARK(BM_BuiltinApplyForce)->Unit(benchmark::kMicrosecond);

void BM_BuiltinJointGetValue(benchmark::State& state)
{
    JointScene scene;
    std::vector<int32_t> ids;
    for (int i = 0; i < kJoints; ++i)
        ids.push_back(scene.Make(i)->id);
    Physics_Step(scene.world->world, kTimeStep, kIterations);
    std::vector<RValue> args = Reals({0.0, double(PHYSICS_JOINT_ANCHOR_A_X)});
    CallBuiltin(state, "physics_joint_get_value", Instances()[0], args, ids);
}
BENCHMARK(BM_BuiltinJointGetValue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
