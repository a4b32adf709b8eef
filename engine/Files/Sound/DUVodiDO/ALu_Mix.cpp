// One period of output: every playing source read, spatialised and added into
// the mix area, then converted into the device's samples.
#include <cstring>

#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/ALCdevice.h"
#include "Files/Sound/DUVodiDO/AL_Clock.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"
#include "Files/Sound/DUVodiDO/ALu.h"
#include "Files/Sound/DUVodiDO/ALu_Panning.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

// Mixes one period under the mixer lock: sources that are playing, have a buffer and share a mask
// bit with the device are read one after another into a scratch area, added into a float mix area
// with their gains, and the sum is converted into the device's samples. A source carries its last
// gains over to the next period so that changes can be ramped. The time stored here marks the end
// of the last mix and places sources that start partway into the next period; 0 means no mix has
// finished.
std::atomic<int64_t> g_ALuLastMixTime{0};

namespace {

// Scratch of the whole run, used under the context's mutex; it only grows.
struct MixScratch {
    float* data;
    uint64_t capacity;
};
MixScratch g_MixArea;
MixScratch g_MixSourceArea;

float* Mix_Reserve(MixScratch* scratch, uint64_t floats)
{
    if (floats > scratch->capacity) {
        scratch->data = static_cast<float*>(LX_REALLOC(scratch->data, floats * sizeof(float)));
        scratch->capacity = floats;
    }
    return scratch->data;
}

bool Mix_Wanted(const VXALSource* source, const ALCdevice_struct* device)
{
    return source->state == AL_PLAYING && source->currentBuffer && (source->mask & device->mask) != 0;
}

struct MixPeriod {
    VXALContext* context;
    ALCdevice_struct* device;
    uint32_t frames;
    bool panning;
    int32_t outputChannels;
    float* mixArea;
    float* sourceArea;
};

void Mix_Source(const MixPeriod& period, VXALSource* source)
{
    const VXALBuffer* buffer = source->currentBuffer;
    uint32_t frames = period.frames;
    uint32_t outputStart = 0;
    // Zero tells Advance_Source to move by the whole period.
    source->framesToMix = 0;
    const int64_t lastMix = g_ALuLastMixTime.load();
    if (source->positionInBuffer == 0 && lastMix != 0) {
        // In double: a long wait times a high rate leaves 64 bits.
        const double delay = double(source->playTime - lastMix) * double(buffer->frequency) / 1000000.0;
        // A start 5000 microseconds after the last mix, at 48000, is 240 frames: in a period of
        // 1024 the source fills the last 784. Waits outside this range start at frame 0.
        if (delay >= 1.0 && delay < double(period.frames)) {
            outputStart = uint32_t(delay);
            frames = period.frames - outputStart;
            source->framesToMix = int32_t(frames);
        }
    }
    const bool started = source->started;
    // A starting source has no gains of this run to ramp from, so its current ones are stored as
    // the last and the ramp length becomes 0.
    if (started) {
        source->appliedGain = source->gain;
        ALu_CalcSourceGains(source, period.context, period.device, source->gain, &source->lastGains, period.panning);
        source->started = false;
    }
    ALuGains gains;
    ALu_CalcSourceGains(source, period.context, period.device, source->gain, &gains, period.panning);
    // Must be stored before the reader runs, because ALu_SourceStep multiplies by it.
    source->pitchFactor = gains.pitchFactor;

    const uint32_t channels = AL_FormatChannels(buffer->format);
    const uint32_t bytes = AL_FormatBytes(buffer->format);
    const ALuReader reader = ALu_FindReader(channels, bytes);
    if (!reader) {
        Console_Printf("no mixing function for %d source channels %d source bytes\n", int(channels), int(bytes));
        return;
    }
    const uint32_t made = reader(period.sourceArea, frames, buffer, source, period.device);
    // Without panning, start and end are the same array, which gives a slope of 0 and no ramp.
    float* startGains = period.panning ? source->lastGains.gains : gains.gains;
    ALu_MixToOutput(int32_t(channels), period.sourceArea, period.outputChannels, period.mixArea, startGains,
                    gains.gains, started ? 0 : int32_t(frames), int32_t(outputStart),
                    int32_t(made < frames ? made : frames));
    source->lastGains = gains;
    source->appliedGain = source->gain;
}

// Truncates towards zero and limits: 0.5 gives 16384, 1.0 gives 32767. A sample that is not a
// number fails both tests and gives -32768.
int16_t Mix_ToShort(float sample)
{
    const float scaled = sample * 32768.0f;
    if (scaled >= 32767.0f)
        return 32767;
    if (scaled > -32768.0f)
        return int16_t(scaled);
    return -32768;
}

void Mix_Convert(const float* mixArea, uint64_t samples, uint32_t bytes, void* memory)
{
    if (bytes == 2) {
        auto* out = static_cast<int16_t*>(memory);
        for (uint64_t i = 0; i < samples; ++i)
            out[i] = Mix_ToShort(mixArea[i]);
    } else if (bytes == 4) {
        memcpy(memory, mixArea, samples * sizeof(float));
    }
}

}  // namespace

void ALu_MixData(ALCdevice_struct* device, void* memory, uint32_t frames, bool panning)
{
    ALMixerLock locked;
    if (!locked)
        return;
    VXALContext* context = locked.Context();
    // One source scratch serves the sources in turn, so it is sized for the widest of them.
    uint32_t largestChannels = 0;
    for (const VXALSource* source = context->sourcesHead; source; source = source->next) {
        if (!Mix_Wanted(source, device))
            continue;
        const uint32_t channels = AL_FormatChannels(source->currentBuffer->format);
        largestChannels = channels > largestChannels ? channels : largestChannels;
    }
    MixPeriod period;
    period.context = context;
    period.device = device;
    period.frames = frames;
    period.panning = panning;
    period.outputChannels = int32_t(AL_FormatChannels(device->format));
    const uint64_t samples = uint64_t(period.outputChannels) * frames;
    period.mixArea = Mix_Reserve(&g_MixArea, samples);
    period.sourceArea = Mix_Reserve(&g_MixSourceArea, uint64_t(largestChannels) * frames);
    // Sources are added in and the scratch keeps the last period's sum, so it has to be cleared
    // first.
    if (samples > 0)
        memset(period.mixArea, 0, samples * sizeof(float));
    for (VXALSource* source = context->sourcesHead; source; source = source->next) {
        if (Mix_Wanted(source, device))
            Mix_Source(period, source);
    }
    Mix_Convert(period.mixArea, samples, AL_FormatBytes(device->format), memory);
    g_ALuLastMixTime = AL_ClockNow();
}
