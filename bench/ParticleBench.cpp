// Particle systems of 100,000 particles: one step of particles that fall
// under gravity, fade through three colours and grow, in ns per particle
// (the particles live longer than the run, so every step moves all of
// them); and one frame of 100,000 built-in-shape particles of 16 x 16 pixels
// drawn offscreen into a 1280 x 720 target through the engine (the particle
// draw writing into the vertex batch, the batch's state flush and built-in
// shaders), beside a minimal hand-written GL loop drawing the same quads (one
// upload, one draw), as the rendering device's benchmark has it. Both blend
// with source alpha and end each frame by reading one pixel back, so the
// frame's drawing is finished inside the timing. The ratio of their frame
// times, over all runs and of the fastest runs, is printed at the end
// (goal: within 1.5 times the loop). And effect_create_above of a large
// explosion (21 particles) through the builtin table, 1,000 calls per frame,
// in µs per call (goal: under 25 µs). And a fresh system filled to 10^5 and
// to 10^6 particles, 10 at a time with part_particles_create and by bursts of
// 100 with part_emitter_burst (goal: 10^6 within 20 times 10^5 each way), and
// the step and death ring of two types: the update that first fills a system
// to its bound against a later one that fills it again (goal: within 4 times).
// Both also with a heap that keeps freed memory, apart from the first touch
// of fresh pages, which a plain doubling array of the same records shows.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Files/Base/Random.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Particle/Particle_Register.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Particle/Effect.h"
#include "Files/Particle/Particle.h"
#include "Files/Particle/ParticleEmitter.h"
#include "Files/Particle/ParticleShapes.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleSystem_Draw.h"
#include "Files/Particle/ParticleType.h"
#include "Files/Particle/Particle_Startup.h"
#include "Platform/MemoryManager.h"
#include "bench/support/FrameTimes.h"
#include "bench/support/RawGL.h"

namespace {

using namespace host::d3d11;

constexpr int32_t kParticles = 100000;

int32_t FallingSystem()
{
    MemoryManager_Init();
    Particle_DestroyAll();
    Random_SetSeed(1);
    const int32_t type = ParticleType_Create();
    ParticleType_SetLife(type, 1000000000, 1000000000);
    ParticleType_SetSpeed(type, 1.0f, 3.0f, 0.0f, 0.5f);
    ParticleType_SetDirection(type, 0.0f, 360.0f, 0.0f, 5.0f);
    ParticleType_SetGravity(type, 0.2f, 270.0f);
    ParticleType_SetColour3(type, 0xFFFFFF, 0x00FFFF, 0x0000FF);
    ParticleType_SetSize(type, 0.5f, 1.0f, 0.01f, 0.0f);
    ParticleType_SetAlpha3(type, 1.0f, 0.5f, 0.0f);
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(system, 320.0f, 240.0f, type, kParticles);
    return system;
}

void BM_ParticleSystemUpdate(benchmark::State& state)
{
    const int32_t system = FallingSystem();
    for (auto _ : state) {
        ParticleSystem_Update(system);
        benchmark::DoNotOptimize(ParticleSystem_Get(system)->particles);
    }
    state.counters["ns_per_particle"] = benchmark::Counter(double(state.iterations()) * kParticles,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Particle_DestroyAll();
}
BENCHMARK(BM_ParticleSystemUpdate)->Unit(benchmark::kMillisecond);

constexpr int32_t kEffectCallsPerFrame = 1000;

// Each frame starts with the effect systems emptied, as a room start leaves them.
void BM_EffectCreateAbove(benchmark::State& state)
{
    MemoryManager_Init();
    Particle_DestroyAll();
    Random_SetSeed(1);
    InitParticleFunctions();
    int32_t id = -1;
    if (!Function_Find("effect_create_above", &id)) {
        state.SkipWithError("effect_create_above is not registered");
        return;
    }
    RValue values[5];
    const double arguments[5] = {0.0, 320.0, 240.0, 2.0, 0xFF8000};
    RValue* argv[5];
    for (int32_t i = 0; i < 5; ++i) {
        RValue_SetReal(&values[i], arguments[i]);
        argv[i] = &values[i];
    }
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state) {
        for (int32_t call = 0; call < kEffectCallsPerFrame; ++call)
            Builtin_Call(nullptr, nullptr, &result, 5, id, argv);
        state.PauseTiming();
        Effect_Clear();
        state.ResumeTiming();
    }
    // Seconds per call, printed with an SI prefix (u: µs).
    state.counters["per_call"] = benchmark::Counter(double(state.iterations()) * kEffectCallsPerFrame,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Particle_DestroyAll();
    Function_FreeTable();
}
BENCHMARK(BM_EffectCreateAbove)->Unit(benchmark::kMillisecond);

// ---- Filling systems -------------------------------------------------------

// The builtin's id; -1 (after the benchmark's error) when it is missing.
int32_t BuiltinId(benchmark::State& state, const char* name)
{
    int32_t id = -1;
    if (!Function_Find(name, &id))
        state.SkipWithError(name);
    return id;
}

struct BuiltinArguments {
    RValue values[5];
    RValue* argv[5];

    explicit BuiltinArguments(std::initializer_list<double> arguments)
    {
        int32_t i = 0;
        for (const double argument : arguments) {
            RValue_SetReal(&values[i], argument);
            argv[i] = &values[i];
            ++i;
        }
    }
};

struct Fill {
    double seconds = 0;
    // Records the array moved to grow, and fresh pages the process touched,
    // for each particle made.
    double movedPerParticle = 0;
    double pagesPerParticle = 0;
};

int64_t MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Fills a fresh system to count particles, 10 at a time with
// part_particles_create or 100 at a time with part_emitter_burst; the best
// of three rounds after one that warms the heap. Beside other allocations,
// a C heap block is kept after each call, as a game's code allocates
// between its calls: the array no longer ends the heap and cannot grow where
// it stands.
Fill FillSystem(benchmark::State& state, int32_t count, bool bursts, bool beside)
{
    const int32_t create = BuiltinId(state, "part_particles_create");
    const int32_t burst = BuiltinId(state, "part_emitter_burst");
    if (create < 0 || burst < 0)
        return {};
    Fill best;
    for (int32_t round = 0; round < 4; ++round) {
        Particle_DestroyAll();
        const int32_t type = ParticleType_Create();
        ParticleType_SetLife(type, 1000000000, 1000000000);
        const int32_t system = ParticleSystem_Create(-1, true);
        const int32_t emitter = ParticleEmitter_Create(system);
        ParticleEmitter_SetRegion(system, emitter, 0.0f, 100.0f, 0.0f, 100.0f, 0, 0);
        BuiltinArguments made(bursts ? std::initializer_list<double>{double(system), double(emitter), double(type), 100}
                                     : std::initializer_list<double>{double(system), 50, 50, double(type), 10});
        RValue result;
        RValue_SetUndefined(&result);
        const int32_t calls = count / (bursts ? 100 : 10);
        std::vector<void*> kept(beside ? static_cast<size_t>(calls) : 0);
        const ParticleSystem* filled = ParticleSystem_Get(system);
        int64_t moved = 0;
        const int64_t faults = MinorFaults();
        const double start = Bench_Now();
        for (int32_t call = 0; call < calls; ++call) {
            const int32_t capacity = filled->particleCapacity;
            const int32_t before = filled->particleCount;
            Builtin_Call(nullptr, nullptr, &result, bursts ? 4 : 5, bursts ? burst : create, made.argv);
            moved += filled->particleCapacity != capacity ? before : 0;
            if (beside)
                kept[size_t(call)] = malloc(64);
        }
        const double seconds = Bench_Now() - start;
        const double pages = double(MinorFaults() - faults);
        for (void* block : kept)
            free(block);
        if (ParticleSystem_CountParticles(system) != count)
            state.SkipWithError("not every particle was made");
        if (round == 1 || (round > 1 && seconds < best.seconds))
            best = {seconds, double(moved) / count, pages / count};
    }
    Particle_DestroyAll();
    return best;
}

// The same bytes filled by a plain array of the C heap that doubles, a
// particle's record at a time, best of three: a floor under any first
// filling of a fresh system of count particles, which touches memory the
// process has not had (the heap keeps the array of 10^5 between rounds and
// gives back that of 10^6).
double PlainGrowthSeconds(int32_t count)
{
    double best = 0;
    for (int32_t round = 0; round < 3; ++round) {
        const double start = Bench_Now();
        Particle* array = nullptr;
        int64_t capacity = 0;
        for (int64_t made = 0; made < count; ++made) {
            if (made == capacity) {
                capacity = std::max<int64_t>(100, 2 * capacity);
                array = static_cast<Particle*>(realloc(array, uint64_t(capacity) * sizeof(Particle)));
            }
            memset(&array[made], 0, sizeof(Particle));
            benchmark::DoNotOptimize(array[made]);
        }
        const double seconds = Bench_Now() - start;
        free(array);
        best = round == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// While it lives, large blocks come from the heap, which keeps them once
// freed, instead of from mappings of their own given back at once.
struct KeptHeap {
    KeptHeap()
    {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    ~KeptHeap()
    {
        mallopt(M_MMAP_MAX, 65536);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        malloc_trim(0);
    }
    KeptHeap(const KeptHeap&) = delete;
    KeptHeap& operator=(const KeptHeap&) = delete;
};

// A fresh system filled to 10^5 and to 10^6 particles each way, alone and
// beside other allocations (goal: 10^6 within 20 times 10^5).
void BM_ParticleFill(benchmark::State& state)
{
    MemoryManager_Init();
    Random_SetSeed(1);
    InitParticleFunctions();
    for (auto _ : state) {
        for (const bool beside : {false, true}) {
            for (const bool bursts : {false, true}) {
                const Fill small = FillSystem(state, 100000, bursts, beside);
                const Fill large = FillSystem(state, 1000000, bursts, beside);
                const std::string way = std::string(beside ? "beside_" : "") + (bursts ? "bursts" : "tens");
                state.counters[way + "_1e5_ms"] = small.seconds * 1e3;
                state.counters[way + "_1e6_ms"] = large.seconds * 1e3;
                state.counters[way + "_ratio"] = large.seconds / small.seconds;
                state.counters[way + "_moved_per_particle"] = large.movedPerParticle;
                state.counters[way + "_fresh_pages_1e6"] = large.pagesPerParticle * 1e6;
            }
        }
        state.counters["plain_array_1e5_ms"] = PlainGrowthSeconds(100000) * 1e3;
        state.counters["plain_array_1e6_ms"] = PlainGrowthSeconds(1000000) * 1e3;
        // The same with a heap that keeps what is freed at both sizes, so
        // that the rounds after the first fill memory the process already
        // has: the fills' own work, apart from fresh pages.
        KeptHeap kept;
        for (const bool bursts : {false, true}) {
            const Fill small = FillSystem(state, 100000, bursts, false);
            const Fill large = FillSystem(state, 1000000, bursts, false);
            const std::string way = std::string("kept_heap_") + (bursts ? "bursts" : "tens");
            state.counters[way + "_ratio"] = large.seconds / small.seconds;
            state.counters[way + "_1e6_ms"] = large.seconds * 1e3;
        }
    }
    Function_FreeTable();
}
BENCHMARK(BM_ParticleFill)->Unit(benchmark::kMillisecond)->Iterations(1);

struct RingFill {
    double first = 0;
    double later = 0;
    int64_t firstPages = 0;
};

// Two types that spawn each other (10 a step, 50 at death, life 3) from one
// particle, in a fresh system: the update that first fills it to its bound
// and the fastest later update that fills it again; false when none did.
bool RunRing(RingFill* ring)
{
    Particle_DestroyAll();
    Random_SetSeed(1);
    const int32_t a = ParticleType_Create();
    const int32_t b = ParticleType_Create();
    for (const auto& [type, other] : {std::pair{a, b}, std::pair{b, a}}) {
        ParticleType_SetLife(type, 3, 3);
        ParticleType_SetStep(type, 10, other);
        ParticleType_SetDeath(type, 50, other);
    }
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(system, 0.0f, 0.0f, a, 1);
    int32_t fills = 0;
    for (int32_t update = 0; update < 100 && fills < 6; ++update) {
        const int64_t faults = MinorFaults();
        const double start = Bench_Now();
        ParticleSystem_Update(system);
        const double seconds = Bench_Now() - start;
        if (ParticleSystem_CountParticles(system) < PARTICLE_SYSTEM_MAX_PARTICLES * 99 / 100)
            continue;
        if (fills++ == 0) {
            ring->first = seconds;
            ring->firstPages = MinorFaults() - faults;
        } else {
            ring->later = fills == 2 ? seconds : std::min(ring->later, seconds);
        }
    }
    Particle_DestroyAll();
    return fills >= 2;
}

// The ring's first filling update against a later one (goal: within 4
// times), in a fresh process heap and again in a heap that kept the
// memory of a ring before.
void BM_ParticleRingFill(benchmark::State& state)
{
    MemoryManager_Init();
    for (auto _ : state) {
        RingFill fresh;
        RingFill kept;
        bool filled = RunRing(&fresh);
        {
            KeptHeap heap;
            filled = RunRing(&kept) && RunRing(&kept) && filled;
        }
        if (!filled)
            state.SkipWithError("the ring did not fill the system again");
        state.counters["first_fill_ms"] = fresh.first * 1e3;
        state.counters["later_fill_ms"] = fresh.later * 1e3;
        state.counters["first_over_later"] = fresh.later > 0 ? fresh.first / fresh.later : 0;
        state.counters["first_fill_fresh_pages"] = double(fresh.firstPages);
        state.counters["kept_heap_first_fill_ms"] = kept.first * 1e3;
        state.counters["kept_heap_first_over_later"] = kept.later > 0 ? kept.first / kept.later : 0;
    }
}
BENCHMARK(BM_ParticleRingFill)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr float kSize = 0.25f;  // of the 64 x 64 shape
constexpr int32_t kShape = 2;  // the square
constexpr int32_t kShapeSide = 64;

// The engine's textured vertex: u, v, colour, x, y, z.
struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

FrameTimes g_engine;
FrameTimes g_raw;

// Where the particles stand, whole pixels, and their colours.
struct Placed {
    float x, y;
    uint32_t colour;
};

std::vector<Placed> Places()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> across(8, kWidth - 8);
    std::uniform_int_distribution<int> down(8, kHeight - 8);
    std::vector<Placed> places(kParticles);
    for (Placed& place : places) {
        place.x = float(across(random));
        place.y = float(down(random));
        place.colour = uint32_t(random() & 0xFFFFFF);
    }
    return places;
}

int32_t DrawnSystem(const std::vector<Placed>& places)
{
    Particle_DestroyAll();
    const int32_t type = ParticleType_Create();
    ParticleType_SetLife(type, 1000000000, 1000000000);
    ParticleType_SetShape(type, kShape);
    ParticleType_SetSize(type, kSize, kSize, 0.0f, 0.0f);
    const int32_t system = ParticleSystem_Create(-1, true);
    for (const Placed& place : places)
        ParticleSystem_CreateParticlesColour(system, place.x, place.y, type, int32_t(place.colour), 1);
    return system;
}

void BM_EngineParticles(benchmark::State& state)
{
    MemoryManager_Init();
    if (!GR_D3D_Init(nullptr, kWidth, kHeight, 0)) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    ParticleShapes_CreateTextures();
    const int32_t system = DrawnSystem(Places());
    const double start = Bench_Now();
    for (auto _ : state) {
        Start_Frame();
        GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
        ParticleSystem_DrawIt(system);
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    g_engine.Add(Bench_Now() - start, int64_t(state.iterations()));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    Particle_DestroyAll();
    ParticleShapes_Free();
    GR_D3D_Shutdown();
}

// The quads the particle draw writes, in clip space.
std::vector<Vertex> ClipQuads(const std::vector<Placed>& places)
{
    const float half = 32.0f * kSize;
    std::vector<Vertex> vertices;
    vertices.reserve(places.size() * 6);
    for (const Placed& place : places) {
        const float x0 = (place.x - half) * 2.0f / kWidth - 1.0f, x1 = (place.x + half) * 2.0f / kWidth - 1.0f;
        const float y0 = 1.0f - (place.y - half) * 2.0f / kHeight, y1 = 1.0f - (place.y + half) * 2.0f / kHeight;
        const uint32_t colour = 0xFF000000u | place.colour;
        const Vertex tl{0, 0, colour, x0, y0, 0}, tr{1, 0, colour, x1, y0, 0};
        const Vertex br{1, 1, colour, x1, y1, 0}, bl{0, 1, colour, x0, y1, 0};
        vertices.insert(vertices.end(), {tl, tr, br, br, bl, tl});
    }
    return vertices;
}

// A white square with a transparent border, as the built-in square shape.
std::vector<uint32_t> ShapeTexels()
{
    std::vector<uint32_t> texels(size_t(kShapeSide) * kShapeSide);
    for (int32_t y = 0; y < kShapeSide; ++y)
        for (int32_t x = 0; x < kShapeSide; ++x) {
            const bool inside = x >= 2 && x < kShapeSide - 2 && y >= 2 && y < kShapeSide - 2;
            texels[size_t(y) * kShapeSide + size_t(x)] = inside ? 0xFFFFFFFFu : 0x00FFFFFFu;
        }
    return texels;
}

void BM_RawGLParticles(benchmark::State& state)
{
    std::unique_ptr<RawGLScene> scene = RawGLScene::Create(state, kWidth, kHeight, kRawGLTexturedVertexShader,
                                                           kRawGLTexturedPixelShader, kRawGLTexturedLayout,
                                                           sizeof(Vertex));
    if (!scene)
        return;
    const std::vector<Vertex> vertices = ClipQuads(Places());
    const std::vector<uint32_t> texels = ShapeTexels();
    scene->SetTexture(kShapeSide, kShapeSide, texels.data());

    const double start = Bench_Now();
    for (auto _ : state) {
        scene->Clear();
        scene->StreamVertices(vertices.data(), vertices.size() * sizeof(Vertex));
        scene->Draw(vertices.size());
        benchmark::DoNotOptimize(scene->FinishFrame());
    }
    g_raw.Add(Bench_Now() - start, int64_t(state.iterations()));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_EngineParticles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGLParticles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    if (g_engine.frames && g_raw.frames)
        printf("particles %.2f ms/frame, hand-written GL %.2f ms/frame: ratio %.3f, fastest runs %.2f and %.2f "
               "ms/frame: ratio %.3f (goal <= 1.5)\n",
               g_engine.PerFrame() * 1000, g_raw.PerFrame() * 1000, g_engine.PerFrame() / g_raw.PerFrame(),
               g_engine.best * 1000, g_raw.best * 1000, g_engine.best / g_raw.best);
    return 0;
}
