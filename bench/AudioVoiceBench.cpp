// The sound manager's frame with a full pool (128 voices, 64 of them on
// emitters, every voice fading) and a play that must steal a voice. A play
// queue given 1,000 and 10,000 buffers in one step (its free, which hands
// each back in an event, untimed): the ratio of the two is printed at the
// end (goal: within 15, linear in the buffers). Ten sync groups destroyed in
// one step (their making untimed), printed at the end (goal: within 5 ms).
// 100 plays on a pool of 1,024 voices with 100 and with 900 of them live,
// and 2,000 and 20,000 emitters made into an empty table: the ratio of each
// pair is printed at the end (goal: within 15, linear in what lives).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/Audio_Queue.h"
#include "Files/Sound/Audio_Runtime.h"
#include "Files/Sound/Audio_Tick.h"
#include "Files/Sound/Sound_Load.h"
#include "bench/support/FrameTimes.h"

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

FrameTimes g_queueSteps[2];

// One step that queues the buffers; the free that unqueues them, each
// posting its event, and the events dropped unrun are not timed.
void BM_AudioQueueManyBuffers(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "lx-no-such-driver", 1);
    Audio_Init();
    const int buffers = int(state.range(0));
    const int32_t buffer = Buffer_Create(800, kBufferFixed, 1);
    int64_t queued = 0;
    double timed = 0;
    for (auto _ : state) {
        const int32_t queue = Audio_CreatePlayQueue(kBufferS16, 8000, 0);
        const double start = Bench_Now();
        for (int i = 0; i < buffers; ++i)
            queued += Audio_QueueSound(queue, buffer, 0, 0) >= 0;
        timed += Bench_Now() - start;
        state.PauseTiming();
        Audio_FreePlayQueue(queue);
        Async_FreeAll();
        state.ResumeTiming();
    }
    g_queueSteps[buffers == 1000 ? 0 : 1].Add(timed, int64_t(state.iterations()));
    if (queued != int64_t(state.iterations()) * buffers || Buffer_Get(buffer)->refCount != 0)
        state.SkipWithError("a buffer was not queued or not handed back");
    Buffer_Free(buffer);
    Audio_Shutdown();
    state.SetItemsProcessed(int64_t(state.iterations()) * buffers);
}
BENCHMARK(BM_AudioQueueManyBuffers)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000);

FrameTimes g_playsWithLive[2];

// A pool of 1,024 voices with that many looping voices live; each round
// times 100 more plays, which are stopped again untimed.
void BM_AudioPlaysWithLiveVoices(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "lx-no-such-driver", 1);
    Audio_Init();
    Audio_SetChannelCount(1024);
    const int32_t buffer = Buffer_Create(96000, kBufferFixed, 1);
    const int32_t sound = Audio_CreateBufferSound(buffer, kBufferS16, 48000, 0, 0, 0);
    const int live = int(state.range(0));
    for (int i = 0; i < live; ++i)
        Audio_PlaySound(Audio_MakeRequest(sound, 1.0f, true));
    int32_t ids[100];
    bool taken = true;
    for (auto _ : state) {
        const double start = Bench_Now();
        for (int32_t& id : ids)
            id = Audio_PlaySound(Audio_MakeRequest(sound, 1.0f, true));
        const double seconds = Bench_Now() - start;
        state.SetIterationTime(seconds);
        g_playsWithLive[live == 100 ? 0 : 1].Add(seconds, 1);
        for (const int32_t id : ids) {
            taken = taken && id >= AUDIO_INSTANCE_BASE;
            Audio_StopSound(id);
        }
        Audio_Tick();
        Audio_Tick();
    }
    if (!taken)
        state.SkipWithError("a play was not taken");
    Audio_Shutdown();
    Buffer_Free(buffer);
}
BENCHMARK(BM_AudioPlaysWithLiveVoices)->UseManualTime()->Unit(benchmark::kMicrosecond)->Arg(100)->Arg(900);

FrameTimes g_emittersMade[2];

// Emitters made one after another into an empty table, all live; between
// runs the table goes and the memory freed goes back to the system, so that
// every run starts as a fresh game does.
void BM_AudioEmittersMade(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "lx-no-such-driver", 1);
    Audio_Init();
    const int count = int(state.range(0));
    // The memory of the last run's emitters stays with the process.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    for (auto _ : state) {
        const double start = Bench_Now();
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(Audio_CreateEmitter());
        const double seconds = Bench_Now() - start;
        state.SetIterationTime(seconds);
        g_emittersMade[count == 2000 ? 0 : 1].Add(seconds, 1);
        Audio_ResetEmitters();
    }
    Audio_Shutdown();
}
BENCHMARK(BM_AudioEmittersMade)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(2000)->Arg(20000);

constexpr int kSyncGroups = 10;
FrameTimes g_syncDestroys;

void BM_SyncGroupsDestroyedInOneStep(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "lx-no-such-driver", 1);
    Audio_Init();
    int32_t groups[kSyncGroups];
    for (auto _ : state) {
        for (int32_t& group : groups)
            group = g_OggAudio.CreateSyncGroup(true);
        const double start = Bench_Now();
        for (const int32_t group : groups)
            g_OggAudio.DestroySyncGroup(group);
        const double seconds = Bench_Now() - start;
        state.SetIterationTime(seconds);
        g_syncDestroys.Add(seconds, 1);
    }
    Audio_Shutdown();
}
BENCHMARK(BM_SyncGroupsDestroyedInOneStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    if (g_queueSteps[0].frames && g_queueSteps[1].frames)
        printf("a queue of 1,000 buffers %.3f ms, of 10,000 %.3f ms: ratio %.2f, fastest runs ratio %.2f (goal <= "
               "15)\n",
               g_queueSteps[0].PerFrame() * 1000, g_queueSteps[1].PerFrame() * 1000,
               g_queueSteps[1].PerFrame() / g_queueSteps[0].PerFrame(), g_queueSteps[1].best / g_queueSteps[0].best);
    if (g_playsWithLive[0].frames && g_playsWithLive[1].frames)
        printf(
            "100 plays with 100 voices live %.3f ms, with 900 live %.3f ms: ratio %.2f, fastest runs ratio %.2f (goal "
            "<= 15)\n",
            g_playsWithLive[0].PerFrame() * 1000, g_playsWithLive[1].PerFrame() * 1000,
            g_playsWithLive[1].PerFrame() / g_playsWithLive[0].PerFrame(),
            g_playsWithLive[1].best / g_playsWithLive[0].best);
    if (g_emittersMade[0].frames && g_emittersMade[1].frames)
        printf("2,000 emitters made %.3f ms, 20,000 made %.3f ms: ratio %.2f, fastest runs ratio %.2f (goal <= 15)\n",
               g_emittersMade[0].PerFrame() * 1000, g_emittersMade[1].PerFrame() * 1000,
               g_emittersMade[1].PerFrame() / g_emittersMade[0].PerFrame(),
               g_emittersMade[1].best / g_emittersMade[0].best);
    if (g_syncDestroys.frames)
        printf("%d sync groups destroyed in one step: %.3f ms, fastest %.3f ms (goal <= 5)\n", kSyncGroups,
               g_syncDestroys.PerFrame() * 1000, g_syncDestroys.best * 1000);
    return 0;
}
