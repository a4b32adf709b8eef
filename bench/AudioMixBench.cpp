// The mixer's rate in source-frames a second: 64 looping sources (mono and
// stereo 16-bit, pitch 1.0 and 1.37, half of them positional) mixed into
// 1600-frame stereo float periods, next to SDL2's SDL_MixAudioFormat adding
// the same 16-bit buffers at pitch 1 into a 16-bit stereo period, in the
// same binary.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/ALC.h"
#include "Files/Sound/DUVodiDO/ALCdevice.h"
#include "Files/Sound/DUVodiDO/AL_Format.h"
#include "Files/Sound/DUVodiDO/ALu.h"
#include "Files/Sound/DUVodiDO/ALu_Panning.h"
#include "Platform/MemoryManager.h"

namespace {

// Times two mixers over one shared set of tones. Sources() builds the tones on its first call,
// before either timed loop starts, and both benchmarks read them without changing them. Each
// reports 64 x 1600 = 102,400 source-frames per iteration through a counter of the same name, so
// the two rates compare directly.
constexpr int kSources = 64;
constexpr uint32_t kPeriodFrames = 1600;
constexpr size_t kBufferFrames = 48000;

struct MixSource {
    bool stereo;
    std::vector<int16_t> samples;
};

// Every fourth source of each kind: mono or stereo, pitch 1.0 or 1.37,
// positional or flat.
const std::vector<MixSource>& Sources()
{
    // Built once and kept for the process, since the library may enter a benchmark function
    // several times while it settles the iteration count.
    static const std::vector<MixSource> sources = [] {
        std::vector<MixSource> made(kSources);
        for (int i = 0; i < kSources; ++i) {
            made[size_t(i)].stereo = i % 2 == 1;
            const size_t channels = made[size_t(i)].stereo ? 2 : 1;
            made[size_t(i)].samples.resize(kBufferFrames * channels);
            // The index runs over interleaved samples, so in a stereo source the right channel is
            // one sine step ahead of the left. The peak of 6000 fits 16 bits.
            for (size_t n = 0; n < made[size_t(i)].samples.size(); ++n)
                made[size_t(i)].samples[n] = int16_t(6000.0 * std::sin(double(n) * 0.01 * double(i + 1)));
        }
        return made;
    }();
    return sources;
}

void BM_EngineMixer(benchmark::State& state)
{
    MemoryManager_Init();
    ALCdevice_struct device;
    device.format = AL_FORMAT_STEREO_FLOAT32;
    ALu_BuildPanningTable(&device);
    VXALContext* context = alcCreateContext(&device);
    // The al calls below act on the current context, so this comes before them.
    alcMakeContextCurrent(context);
    const std::vector<MixSource>& sources = Sources();
    for (int i = 0; i < kSources; ++i) {
        const MixSource& source = sources[size_t(i)];
        uint32_t buffer = 0;
        uint32_t name = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, source.stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, source.samples.data(),
                     int32_t(source.samples.size() * sizeof(int16_t)), 48000);
        alGenSources(1, &name);
        alSourcei(name, AL_BUFFER, buffer);
        alSourcei(name, AL_LOOPING, 1);
        // Bits 0, 1 and 2 of i choose channels, pitch and placement, so each of the eight
        // combinations occurs eight times. Source 6 is mono (6 % 2 = 0), at pitch 1.37 (6 / 2 = 3,
        // odd) and flat (6 / 4 = 1, odd).
        alSourcef(name, AL_PITCH, (i / 2) % 2 == 0 ? 1.0f : 1.37f);
        if ((i / 4) % 2 == 0) {
            alSource3f(name, AL_POSITION, float(i % 7) - 3.0f, 0.0f, -2.0f - float(i % 5));
        } else {
            alSourcei(name, AL_SOURCE_FLAT, 1);
        }
        alSourcePlay(name);
    }
    std::vector<float> out(size_t(kPeriodFrames) * 2);
    for (auto _ : state) {
        ALu_MixData(&device, out.data(), kPeriodFrames, true);
        ALu_AdvanceSources(&device, kPeriodFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["source_frames"] = benchmark::Counter(double(state.iterations()) * kSources * kPeriodFrames,
                                                         benchmark::Counter::kIsRate);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
}
BENCHMARK(BM_EngineMixer)->Unit(benchmark::kMicrosecond);

// SDL2's mixing of the same buffers: no resampling, no panning, mono and
// stereo sources each added as they are.
void BM_SdlMixAudioFormat(benchmark::State& state)
{
    const std::vector<MixSource>& sources = Sources();
    std::vector<int16_t> out(size_t(kPeriodFrames) * 2);
    size_t position = 0;
    for (auto _ : state) {
        // SDL adds into the destination, so without clearing, each period would pile onto the last
        // and saturate.
        memset(out.data(), 0, out.size() * sizeof(int16_t));
        for (const MixSource& source : sources) {
            const size_t channels = source.stereo ? 2 : 1;
            // The modulus keeps the read inside the buffer: a start is below 48000 - 1600 = 46400
            // frames, so a whole period still fits. The starts repeat after 29 iterations.
            const size_t start = (position % (kBufferFrames - kPeriodFrames)) * channels;
            // The length is in bytes. A mono source covers only the first 1600 of the 3200 output
            // samples, yet counts as 1600 frames like a stereo one.
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                               reinterpret_cast<const Uint8*>(source.samples.data() + start), AUDIO_S16SYS,
                               Uint32(kPeriodFrames * channels * sizeof(int16_t)), SDL_MIX_MAXVOLUME);
        }
        position += kPeriodFrames;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["source_frames"] = benchmark::Counter(double(state.iterations()) * kSources * kPeriodFrames,
                                                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SdlMixAudioFormat)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
