#include "Files/Sound/Ogg_Layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Sound/DUVodiDO/AL_Format.h"

namespace {

// A side speaker or the centre reaches each front side 3 dB down.
constexpr float kLayoutSide = 0.70710678f;

struct LayoutWeights {
    float left, right;
};

// The Vorbis order of each count: 3 L C R; 4 FL FR RL RR; 5 FL C FR RL RR;
// 6 the same and LFE; 7 FL C FR SL SR RC LFE; 8 FL C FR SL SR RL RR LFE.
// The low-frequency channel is left out, as stereo downmixes do.
constexpr LayoutWeights kLayout3[] = {{1, 0}, {kLayoutSide, kLayoutSide}, {0, 1}};
constexpr LayoutWeights kLayout4[] = {{1, 0}, {0, 1}, {kLayoutSide, 0}, {0, kLayoutSide}};
constexpr LayoutWeights kLayout5[] = {{1, 0}, {kLayoutSide, kLayoutSide}, {0, 1}, {kLayoutSide, 0}, {0, kLayoutSide}};
constexpr LayoutWeights kLayout6[] = {{1, 0},           {kLayoutSide, kLayoutSide}, {0, 1},
                                      {kLayoutSide, 0}, {0, kLayoutSide},           {0, 0}};
constexpr LayoutWeights kLayout7[] = {
    {1, 0}, {kLayoutSide, kLayoutSide}, {0, 1}, {kLayoutSide, 0}, {0, kLayoutSide}, {0.5f, 0.5f}, {0, 0}};
constexpr LayoutWeights kLayout8[] = {{1, 0},           {kLayoutSide, kLayoutSide}, {0, 1},           {kLayoutSide, 0},
                                      {0, kLayoutSide}, {kLayoutSide, 0},           {0, kLayoutSide}, {0, 0}};
constexpr const LayoutWeights* kLayouts[] = {kLayout3, kLayout4, kLayout5, kLayout6, kLayout7, kLayout8};
constexpr int32_t kLayoutOrdered = 8;
constexpr int32_t kLayoutMaxChannels = 255;
constexpr int32_t kLayoutScratchBytes = 8192;

// Each channel's share of the two sides, each side's shares summing to 1 so
// that full-scale channels together do not clip. Past eight channels the
// order is the file's own: every channel goes to both sides alike.
void Layout_Weights(int32_t channels, LayoutWeights* weights)
{
    float left = 0.0f;
    float right = 0.0f;
    for (int32_t c = 0; c < channels; ++c) {
        weights[c] = channels <= kLayoutOrdered ? kLayouts[channels - 3][c] : LayoutWeights{1.0f, 1.0f};
        left += weights[c].left;
        right += weights[c].right;
    }
    for (int32_t c = 0; c < channels; ++c) {
        weights[c].left /= left;
        weights[c].right /= right;
    }
}

int16_t Layout_Sample(float value)
{
    return int16_t(std::lround(std::clamp(value, -32768.0f, 32767.0f)));
}

void Layout_MixDown(const int16_t* in, int32_t channels, int32_t played, int32_t frames, int16_t* out)
{
    LayoutWeights weights[kLayoutMaxChannels];
    Layout_Weights(channels, weights);
    for (int32_t i = 0; i < frames; ++i, in += channels) {
        float left = 0.0f;
        float right = 0.0f;
        for (int32_t c = 0; c < channels; ++c) {
            left += weights[c].left * float(in[c]);
            right += weights[c].right * float(in[c]);
        }
        if (played == 2) {
            out[2 * i] = Layout_Sample(left);
            out[2 * i + 1] = Layout_Sample(right);
        } else {
            out[i] = Layout_Sample(0.5f * (left + right));
        }
    }
}

// Frames of a link's channels into the played layout. A link's count other
// than the first link's (a chained file) is met in both directions.
void Layout_Convert(const int16_t* in, int32_t channels, int32_t played, int32_t frames, int16_t* out)
{
    if (channels == played) {
        memcpy(out, in, size_t(frames) * size_t(channels) * 2);
    } else if (channels == 1) {
        for (int32_t i = 0; i < frames; ++i)
            out[2 * i] = out[2 * i + 1] = in[i];
    } else if (channels == 2 && played == 1) {
        for (int32_t i = 0; i < frames; ++i)
            out[i] = int16_t((int32_t(in[2 * i]) + int32_t(in[2 * i + 1])) / 2);
    } else {
        Layout_MixDown(in, channels, played, frames, out);
    }
}

int32_t Layout_Channels(OggVorbis_File* decoder, int link, int32_t otherwise)
{
    const vorbis_info* info = ov_info(decoder, link);
    return info && info->channels > 0 ? info->channels : otherwise;
}

// The channels of the link the decoder's next frames come from. A read
// stays within one link, but one made at a link's end gives the next
// link's frames: asked in the current link's channels it could hold more
// frames than out takes (fewer channels), or none at all (more channels).
int32_t Layout_NextChannels(OggVorbis_File* decoder, int32_t otherwise)
{
    const long links = ov_streams(decoder);
    const ogg_int64_t at = ov_pcm_tell(decoder);
    ogg_int64_t end = 0;
    for (int link = 0; link < links; ++link) {
        const ogg_int64_t length = ov_pcm_total(decoder, link);
        if (length < 0)
            break;
        end += length;
        if (at < end || link + 1 == links)
            return Layout_Channels(decoder, link, otherwise);
    }
    return Layout_Channels(decoder, -1, otherwise);
}

}  // namespace

int32_t Ogg_PlayedChannels(int32_t fileChannels)
{
    return fileChannels == 1 ? 1 : 2;
}

uint32_t Ogg_PlayedFormat(int32_t fileChannels)
{
    return fileChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

bool Ogg_RateIsPlayable(long rate)
{
    return rate >= 1 && rate <= INT32_MAX;
}

long Ogg_ReadPlayed(OggVorbis_File* decoder, int32_t played, uint8_t* out, int32_t bytes, int* bitstream)
{
    const int32_t frames = bytes / (2 * played);
    const int32_t next = Layout_NextChannels(decoder, played);
    const int32_t asked = std::min(frames, kLayoutScratchBytes / (2 * next));
    if (asked < 1)
        return 0;
    int16_t scratch[kLayoutScratchBytes / 2];
    const long got = ov_read(decoder, reinterpret_cast<char*>(scratch), asked * 2 * next, bitstream);
    if (got <= 0)
        return got;
    // A damaged link may end elsewhere than its length says: frames past
    // what out takes are dropped.
    const int32_t channels = Layout_Channels(decoder, -1, next);
    const int32_t made = std::min(int32_t(got / (2 * channels)), frames);
    Layout_Convert(scratch, channels, played, made, reinterpret_cast<int16_t*>(out));
    return long(made) * 2 * played;
}
