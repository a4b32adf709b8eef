// One step of one particle system of 100,000 particles that fall under
// gravity, fade through three colours and grow, in ns per particle. The
// particles live longer than the run, so every step moves all of them.
#include <benchmark/benchmark.h>

#include "Files/Base/Random.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleType.h"
#include "Files/Particle/Particle_Startup.h"
#include "Platform/MemoryManager.h"

namespace {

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

}  // namespace

BENCHMARK_MAIN();
