// The readers: one per (channels, bytes per sample) of a buffer, each
// interpolating between the frame at the play position and the next one,
// walking on across loops and queued buffers without moving the source.
#include <cstdint>
#include <cstring>

#include "Files/Sound/DUVodiDO/ALCdevice.h"
#include "Files/Sound/DUVodiDO/AL_Format.h"
#include "Files/Sound/DUVodiDO/ALu.h"

namespace {

constexpr uint32_t kReaderMaxStep = 0x7FFFFFFF;

// Each sample kind's scale to -1..1.
float Reader_Sample(uint8_t sample)
{
    return float(int32_t(sample) - 128) * (1.0f / 128.0f);
}

float Reader_Sample(int16_t sample)
{
    return float(sample) * (1.0f / 32768.0f);
}

float Reader_Sample(float sample)
{
    return sample;
}

// Sample c of a frame; PCM inside a data file need not be aligned.
template <typename Sample>
float Reader_Load(const uint8_t* frame, int c)
{
    Sample sample;
    memcpy(&sample, frame + c * sizeof(Sample), sizeof(Sample));
    return Reader_Sample(sample);
}

// The buffer a walk may go on into: the queue successor when it holds the
// same kind of frames.
const VXALBuffer* Reader_Successor(const VXALSource* source, const VXALBuffer* buffer)
{
    const VXALBuffer* next = ALu_QueueSuccessor(source, buffer);
    return next && next->format == buffer->format ? next : nullptr;
}

// Brings a frame index at or past the buffer's end into a loop of the same
// buffer or into the queue successor; false when the data has run out.
bool Reader_Settle(const VXALSource* source, const VXALBuffer** buffer, uint64_t* frame)
{
    while (*frame >= (*buffer)->frameCount) {
        const VXALBuffer* current = *buffer;
        if (source->looping) {
            if (current->startOffset >= current->frameCount)
                return false;
            *frame = current->startOffset +
                (*frame - current->frameCount) % (current->frameCount - current->startOffset);
            return true;
        }
        const VXALBuffer* next = Reader_Successor(source, current);
        if (!next)
            return false;
        *frame = next->startOffset + *frame - current->frameCount;
        *buffer = next;
    }
    return true;
}

template <typename Sample, int Channels>
const uint8_t* Reader_Frame(const VXALBuffer* buffer, uint64_t frame)
{
    return buffer->data + frame * Channels * sizeof(Sample);
}

// The frame after this one: in the buffer, at the loop start, at the start of
// the queue successor, or this one again.
template <typename Sample, int Channels>
const uint8_t* Reader_NextFrame(const VXALSource* source, const VXALBuffer* buffer, uint64_t frame)
{
    if (frame + 1 < buffer->frameCount)
        return Reader_Frame<Sample, Channels>(buffer, frame + 1);
    if (source->looping)
        return Reader_Frame<Sample, Channels>(buffer, buffer->startOffset);
    const VXALBuffer* next = Reader_Successor(source, buffer);
    if (next && next->startOffset < next->frameCount)
        return Reader_Frame<Sample, Channels>(next, next->startOffset);
    return Reader_Frame<Sample, Channels>(buffer, frame);
}

template <typename Sample, int Channels>
uint32_t Reader_Run(float* out, uint32_t frames, const VXALBuffer* buffer, const VXALSource* source,
                    const ALCdevice_struct* device)
{
    const uint32_t step = ALu_SourceStep(source, buffer, device);
    uint64_t frame = source->positionInBuffer;
    uint32_t fraction = source->fraction & kALuFractionMask;
    if (frames == 0 || !Reader_Settle(source, &buffer, &frame))
        return 0;
    const uint8_t* current = Reader_Frame<Sample, Channels>(buffer, frame);
    const uint8_t* next = Reader_NextFrame<Sample, Channels>(source, buffer, frame);
    for (uint32_t i = 0; i < frames; ++i) {
        const float t = float(fraction) * (1.0f / float(kALuFractionOne));
        for (int c = 0; c < Channels; ++c)
            out[i * Channels + c] = (1.0f - t) * Reader_Load<Sample>(current, c) + t * Reader_Load<Sample>(next, c);
        const uint64_t total = uint64_t(fraction) + step;
        frame += total >> kALuFractionBits;
        fraction = uint32_t(total & kALuFractionMask);
        if (frame >= buffer->frameCount && !Reader_Settle(source, &buffer, &frame))
            return i;
        current = Reader_Frame<Sample, Channels>(buffer, frame);
        next = Reader_NextFrame<Sample, Channels>(source, buffer, frame);
    }
    return frames;
}

constexpr ALuReader kReaderTable[3][5] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, ALu_MixMono8, ALu_MixMono16, nullptr, ALu_MixMonoFloat},
    {nullptr, ALu_MixStereo8, ALu_MixStereo16, nullptr, ALu_MixStereoFloat},
};

}  // namespace

uint32_t ALu_SourceStep(const VXALSource* source, const VXALBuffer* buffer, const ALCdevice_struct* device)
{
    const float step = source->pitchFactor * source->pitch * float(buffer->frequency) / float(device->frequency) *
        float(kALuFractionOne);
    if (!(step > 0.0f))
        return 0;
    return step >= float(kReaderMaxStep) ? kReaderMaxStep : uint32_t(step);
}

uint32_t ALu_MixMono8(float* out, uint32_t frames, const VXALBuffer* buffer, const VXALSource* source,
                      const ALCdevice_struct* device)
{
    return Reader_Run<uint8_t, 1>(out, frames, buffer, source, device);
}

uint32_t ALu_MixMono16(float* out, uint32_t frames, const VXALBuffer* buffer, const VXALSource* source,
                       const ALCdevice_struct* device)
{
    return Reader_Run<int16_t, 1>(out, frames, buffer, source, device);
}

uint32_t ALu_MixMonoFloat(float* out, uint32_t frames, const VXALBuffer* buffer, const VXALSource* source,
                          const ALCdevice_struct* device)
{
    return Reader_Run<float, 1>(out, frames, buffer, source, device);
}

uint32_t ALu_MixStereo8(float* out, uint32_t frames, const VXALBuffer* buffer, const VXALSource* source,
                        const ALCdevice_struct* device)
{
    return Reader_Run<uint8_t, 2>(out, frames, buffer, source, device);
}

uint32_t ALu_MixStereo16(float* out, uint32_t frames, const VXALBuffer* buffer, const VXALSource* source,
                         const ALCdevice_struct* device)
{
    return Reader_Run<int16_t, 2>(out, frames, buffer, source, device);
}

uint32_t ALu_MixStereoFloat(float* out, uint32_t frames, const VXALBuffer* buffer, const VXALSource* source,
                            const ALCdevice_struct* device)
{
    return Reader_Run<float, 2>(out, frames, buffer, source, device);
}

ALuReader ALu_FindReader(uint32_t channels, uint32_t bytes)
{
    if (channels > 2 || bytes > 4)
        return nullptr;
    return kReaderTable[channels][bytes];
}
