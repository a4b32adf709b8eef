/*
 * Turns each packet of captured input into 16-bit mono samples for the ring buffer.
 * ALCcapture_Packet picks the layout from channels and bits, cuts the packet into pieces, copies
 * or zeroes each piece into the state's input area, has Capture_Convert fill the converted area,
 * and writes that to the ring before the next piece reuses both areas. The scratch areas belong to
 * the state, so two packets for one state must not be converted at once.
 */
#include "Files/Sound/DUVodiDO/ALC_CaptureConvert.h"

#include <cstring>

#include "Platform/ErrorPrint.h"

namespace {

constexpr uint32_t kCaptureFractionBits = 14;

enum class CaptureLayout { Mono16, MonoFloat, StereoFloat, Unhandled };

CaptureLayout Capture_Layout(int32_t channels, int32_t bits)
{
    if (channels == 1 && bits == 16)
        return CaptureLayout::Mono16;
    if (channels == 1 && bits == 32)
        return CaptureLayout::MonoFloat;
    if (channels == 2 && bits == 32)
        return CaptureLayout::StereoFloat;
    return CaptureLayout::Unhandled;
}

// Truncates toward zero and clamps: 0.5 scaled to 16383.5 gives 16383. A NaN fails both
// comparisons and gives -32768.
int16_t Capture_ToShort(float value)
{
    if (value >= 32767.0f)
        return 32767;
    if (value > -32768.0f)
        return int16_t(value);
    return -32768;
}

// The largest piece whose samples at 16000 Hz fit the converted scratch.
uint32_t Capture_PieceFrames(int32_t rate)
{
    if (rate >= kALCaptureRate)
        return kALCaptureScratchFrames;
    // Below 16000 Hz a frame makes more than one sample, so fewer frames go in: 8000 Hz gives 2048
    // * 8000 / 16000 = 1024 frames, which make 2048 samples.
    const uint32_t frames = uint32_t(uint64_t(kALCaptureScratchFrames) * uint32_t(rate > 0 ? rate : 0) /
                                     kALCaptureRate);
    return frames > 0 ? frames : 1;
}

// Walks the input at rate / 16000 frames per sample; 0 when the samples would
// not fit the scratch. Every sample written is handed on, the one at the
// packet's end included: dropping it would lose a sample of every packet,
// at 16000 Hz a sample the device really captured.
uint32_t Capture_Walk(ALCcaptureState* state, uint32_t frames, bool stereo)
{
    const auto* input = reinterpret_cast<const float*>(state->input);
    // Frames per sample in 14-bit fixed point: 48000 Hz gives 3 * 16384 = 49152, so frames 0, 3, 6
    // are taken; 8000 Hz gives 8192, so each frame is taken twice.
    const uint32_t step = uint32_t(float(state->rate) / float(kALCaptureRate) * float(1u << kCaptureFractionBits));
    uint32_t written = 0;
    for (uint64_t position = 0; (position >> kCaptureFractionBits) < frames; position += step) {
        if (written == kALCaptureScratchFrames)
            return 0;
        const uint64_t frame = position >> kCaptureFractionBits;
        if (stereo)
            state->converted[written++] = Capture_ToShort(
                (input[frame * 2] * 32767.0f + input[frame * 2 + 1] * 32767.0f) * 0.5f);
        else
            state->converted[written++] = Capture_ToShort(input[frame] * 32767.0f);
    }
    return written;
}

uint32_t Capture_Convert(ALCcaptureState* state, CaptureLayout layout, uint32_t frames)
{
    switch (layout) {
    case CaptureLayout::Mono16:
        memcpy(state->converted, state->input, frames * sizeof(int16_t));
        return frames;
    case CaptureLayout::MonoFloat:
        return Capture_Walk(state, frames, false);
    case CaptureLayout::StereoFloat:
        return Capture_Walk(state, frames, true);
    default:
        return 0;
    }
}

}  // namespace

void ALCcapture_Packet(ALCcaptureState* state, const void* data, uint32_t frames, int32_t channels, int32_t bits,
                       bool silent)
{
    const CaptureLayout layout = Capture_Layout(channels, bits);
    if (layout == CaptureLayout::Unhandled) {
        Console_Printf("Unhandled input format : %d channels, %d bits per sample\n", channels, bits);
        return;
    }
    const uint32_t frameBytes = uint32_t(bits / 8 * channels);
    const uint32_t pieceFrames = Capture_PieceFrames(state->rate);
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t done = 0; done < frames;) {
        const uint32_t piece = frames - done < pieceFrames ? frames - done : pieceFrames;
        // Zeros go through the same conversion, so a silent or stopped stretch still yields its
        // samples; data is not read then. The test is made per piece, so a stop can take effect
        // inside a packet.
        if (silent || !state->capturing)
            memset(state->input, 0, piece * frameBytes);
        else
            memcpy(state->input, bytes + uint64_t(done) * frameBytes, piece * frameBytes);
        const uint32_t samples = Capture_Convert(state, layout, piece);
        RingBuffer_Write(&state->ring, state->converted, samples * sizeof(int16_t));
        done += piece;
    }
}
