// The sound manager's frame with a full pool (128 voices, 64 of them on
// emitters, every voice fading) and a play that must steal a voice.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/Audio_Runtime.h"
#include "Files/Sound/Audio_Tick.h"
#include "Files/Sound/Sound_Load.h"

namespace {

constexpr int kVoices = 128;
constexpr int32_t kBufferFixed = 0;
constexpr int32_t kBufferS16 = 4;

// A looping buffer sound on every voice of the pool; half the voices on eight emitters.
int32_t FillPool()
{
    setenv("SDL_AUDIODRIVER", "lx-no-such-driver", 1);
    Audio_Init();
    const int32_t buffer = Buffer_Create(96000, kBufferFixed, 1);
    const int32_t sound = Audio_CreateBufferSound(buffer, kBufferS16, 48000, 0, 0, 0);
    int32_t emitters[8];
    for (int32_t& emitter : emitters)
        emitter = Audio_CreateEmitter();
    for (int i = 0; i < kVoices; ++i) {
        const AudioPlayRequest request = i % 2 == 0 ? Audio_MakeRequest(sound, 1.0f, true)
                                                    : Audio_MakeRequestOn(emitters[i % 8], sound, true, 1.0f);
        const int32_t id = Audio_PlaySound(request);
        Audio_SoundSetGain(id, 0.5f, 1.0e9f);
    }
    return sound;
}

void BM_AudioTickFullPool(benchmark::State& state)
{
    FillPool();
    for (auto _ : state)
        Audio_Tick();
    state.counters["voices"] = double(g_AudioVoices.length);
    Audio_Shutdown();
}
BENCHMARK(BM_AudioTickFullPool)->Unit(benchmark::kMicrosecond);

void BM_AudioPlayStealing(benchmark::State& state)
{
    const int32_t sound = FillPool();
    float priority = 1.0f;
    for (auto _ : state) {
        priority += 1.0f;
        benchmark::DoNotOptimize(Audio_PlaySound(Audio_MakeRequest(sound, priority, true)));
    }
    Audio_Shutdown();
}
BENCHMARK(BM_AudioPlayStealing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
