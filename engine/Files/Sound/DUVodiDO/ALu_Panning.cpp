// The panning table: for each of 512 directions around the listener, the gain
// of every speaker, from the speaker set of the device's format.
#include <cmath>

#include "Files/Sound/DUVodiDO/ALCdevice.h"
#include "Files/Sound/DUVodiDO/ALu_Panning.h"

namespace {

// Turns the device's format into a table of speaker gains by direction, plus the channel id of
// each output position. A format picks a fixed speaker set, the configured layout may move its
// angles, and each table row then shares one direction between the two speakers on either side of
// it. The lookup uses the same row numbering as the fill, four quarters of 128 rows, so the two
// have to change together.
constexpr float kPanningPi = 3.1415927f;
constexpr int32_t kPanningMaxSpeakers = 8;

struct PanningSpeaker {
    int32_t channel;
    int32_t degrees;
};

// The first panned speakers of the list, in rising angle, take part in the panning; entries after
// them, such as channel 3 in kPanning51, get no gain in the table.
struct PanningSet {
    int32_t outputChannels;
    int32_t panned;
    int32_t speakerCount;
    PanningSpeaker speakers[kPanningMaxSpeakers];
    // Channel id per output position, or the speaker list's order.
    bool idsFromSpeakers;
    int32_t channelIds[kALChannelCount];
};

constexpr PanningSet kPanningMono = {1, 1, 1, {{2, 0}}, false, {2}};
constexpr PanningSet kPanningStereo = {2, 2, 2, {{0, -90}, {1, 90}}, true, {}};
constexpr PanningSet kPanningQuad = {4, 4, 4, {{4, -135}, {0, -45}, {1, 45}, {5, 135}}, true, {}};
constexpr PanningSet kPanning51 = {
    6, 5, 6, {{4, -110}, {0, -30}, {2, 0}, {1, 30}, {5, 110}, {3, 0}}, false, {0, 1, 2, 3, 4, 5}};
// Six output channels though the format has seven: the back centre is panned
// but never written.
constexpr PanningSet kPanning61 = {
    6, 7, 7, {{7, -90}, {0, -30}, {2, 0}, {1, 30}, {8, 90}, {6, 180}, {3, 0}}, false, {0, 1, 2, 3, 7, 8, 6}};
constexpr PanningSet kPanning71 = {8,     7,
                                   8,     {{4, -150}, {7, -90}, {0, -30}, {2, 0}, {1, 30}, {8, 90}, {5, 150}, {3, 0}},
                                   false, {0, 1, 2, 3, 7, 8, 4, 5}};

const PanningSet* Panning_SetFor(uint32_t format)
{
    switch (format) {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_MONO16:
    case AL_FORMAT_MONO_FLOAT32:
        return &kPanningMono;
    case AL_FORMAT_STEREO8:
    case AL_FORMAT_STEREO16:
    case AL_FORMAT_STEREO_FLOAT32:
        return &kPanningStereo;
    case AL_FORMAT_QUAD8:
    case AL_FORMAT_QUAD16:
    case AL_FORMAT_QUAD32:
        return &kPanningQuad;
    case AL_FORMAT_51CHN8:
    case AL_FORMAT_51CHN16:
    case AL_FORMAT_51CHN32:
        return &kPanning51;
    case AL_FORMAT_61CHN8:
    case AL_FORMAT_61CHN16:
    case AL_FORMAT_61CHN32:
        return &kPanning61;
    case AL_FORMAT_71CHN8:
    case AL_FORMAT_71CHN16:
    case AL_FORMAT_71CHN32:
        return &kPanning71;
    default:
        return nullptr;
    }
}

// The direction of row p, in radians: 0 ahead, growing to the right.
float Panning_RowAngle(int32_t p)
{
    // Within a quarter the row fixes the ratio of the two axes: row 64 gives 64 / 64 and so 45
    // degrees, row 320 gives 45 - 180 = -135. The divisor stays at 1 or more, since q stops short
    // of the quarter's end.
    const float q = float(p);
    if (p < 128)
        return std::atan(q / (128.0f - q));
    if (p < 256)
        return kPanningPi / 2.0f + std::atan((q - 128.0f) / (256.0f - q));
    if (p < 384)
        return std::atan((q - 256.0f) / (384.0f - q)) - kPanningPi;
    return std::atan((q - 384.0f) / (512.0f - q)) - kPanningPi / 2.0f;
}

void Panning_FillRow(float* row, float t, const float* angles, const int32_t* channels, int32_t panned)
{
    for (int32_t c = 0; c < kALChannelCount; ++c)
        row[c] = 0.0f;
    if (panned == 1) {
        row[channels[0]] = 1.0f;
        return;
    }
    for (int32_t s = 0; s + 1 < panned; ++s) {
        // The half-open range skips two speakers at the same angle, so the division below cannot
        // be by zero. Cosine and sine keep the summed squares at 1: halfway between two speakers
        // both get about 0.707.
        if (angles[s] <= t && t < angles[s + 1]) {
            const float a = (kPanningPi / 2.0f) * (t - angles[s]) / (angles[s + 1] - angles[s]);
            row[channels[s]] = std::cos(a);
            row[channels[s + 1]] = std::sin(a);
            return;
        }
    }
    // Between the last speaker and the first, round the back.
    const int32_t last = panned - 1;
    // A full turn puts directions before the first speaker past the last: in the quad set -180
    // becomes 180, halfway through the 90 degrees from 135 round to -135.
    if (t < angles[0])
        t += 2.0f * kPanningPi;
    const float a = (kPanningPi / 2.0f) * (t - angles[last]) / (2.0f * kPanningPi + angles[0] - angles[last]);
    row[channels[last]] = std::cos(a);
    row[channels[0]] = std::sin(a);
}

}  // namespace

int32_t ALu_PanningIndex(float re, float im)
{
    const float sum = std::fabs(re) + std::fabs(im);
    int32_t p = sum > 0.0f ? int32_t(std::floor(128.0f * std::fabs(im) / sum + 0.5f)) : 0;
    if (re < 0.0f)
        p = 256 - p;
    if (im < 0.0f)
        p = 512 - p;
    // A slightly negative im can round to row 512, which is straight ahead again and folds to 0.
    return p % kALPanningRows;
}

void ALu_BuildPanningTable(ALCdevice_struct* device)
{
    const PanningSet* set = Panning_SetFor(device->format);
    if (!set)
        return;
    device->outputChannels = set->outputChannels;
    float angles[kPanningMaxSpeakers];
    int32_t channels[kPanningMaxSpeakers];
    for (int32_t s = 0; s < set->speakerCount; ++s) {
        angles[s] = float(set->speakers[s].degrees) * kPanningPi / 180.0f;
        channels[s] = set->speakers[s].channel;
    }
    // Has to come before the rows are filled, because it may change and reorder angles and
    // channels, and Panning_FillRow looks for neighbours in rising order.
    ALu_ParseSpeakerLayout("layout", angles, channels, set->panned);
    for (int32_t p = 0; p < kALPanningRows; ++p)
        Panning_FillRow(device->panningTable[p], Panning_RowAngle(p), angles, channels, set->panned);
    for (int32_t k = 0; k < kALChannelCount; ++k) {
        if (!set->idsFromSpeakers)
            device->channelIds[k] = set->channelIds[k];
        else
            device->channelIds[k] = k < set->speakerCount ? channels[k] : 0;
    }
}
