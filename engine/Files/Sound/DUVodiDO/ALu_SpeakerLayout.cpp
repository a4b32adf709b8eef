// The speaker-layout hook in front of the panning table, and the layer's
// configuration source, which answers every key with its default.
#include <cstdlib>
#include <cstring>

#include "Files/Sound/DUVodiDO/ALCdevice.h"
#include "Files/Sound/DUVodiDO/ALu_Panning.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr float kSpeakerLayoutPi = 3.1415927f;
// Longest layout text taken from the configuration; anything past 255 characters is cut off before
// the entries are split.
constexpr size_t kSpeakerLayoutMaxText = 255;

struct SpeakerLayoutName {
    const char* longName;
    const char* shortName;
    int32_t channel;
};

constexpr SpeakerLayoutName kSpeakerLayoutNames[] = {
    {"front-left", "fl", kALChannelFrontLeft},     {"front-right", "fr", kALChannelFrontRight},
    {"front-center", "fc", kALChannelFrontCenter}, {"back-left", "bl", kALChannelBackLeft},
    {"back-right", "br", kALChannelBackRight},     {"back-center", "bc", kALChannelBackCenter},
    {"side-left", "sl", kALChannelSideLeft},       {"side-right", "sr", kALChannelSideRight},
};

// -1 for a name that is no speaker.
int32_t SpeakerLayout_Channel(const char* name)
{
    for (const SpeakerLayoutName& entry : kSpeakerLayoutNames) {
        if (!strcmp(name, entry.longName) || !strcmp(name, entry.shortName))
            return entry.channel;
    }
    return -1;
}

// Takes one "name=degrees" entry and writes its angle in radians for the matching channel:
// "fl=-30" gives -30 * pi / 180, about -0.524. The entry is cut in place at the '=', so it must be
// writable.
void SpeakerLayout_ApplyEntry(const char* key, char* entry, float* angles, const int32_t* channelIds, int32_t count)
{
    char* equals = strchr(entry, '=');
    int32_t channel = -1;
    if (equals) {
        *equals = '\0';
        channel = SpeakerLayout_Channel(entry);
    }
    // An entry without '=' also lands here, since channel is still -1. The '=' is put back so that
    // the message shows the whole entry.
    if (channel < 0) {
        if (equals)
            *equals = '=';
        Console_Printf("Unknown speaker for %s: \"%s\"\n", key, entry);
        return;
    }
    // Only the leading whole number counts: "22.5" is read as 22.
    const long degrees = strtol(equals + 1, nullptr, 10);
    if (degrees < -180 || degrees > 180) {
        Console_Printf("Invalid angle for speaker \"%s\": %ld\n", entry, degrees);
        return;
    }
    // A known speaker that the current channelIds lack changes nothing and prints nothing.
    for (int32_t s = 0; s < count; ++s) {
        if (channelIds[s] == channel)
            angles[s] = float(degrees) * kSpeakerLayoutPi / 180.0f;
    }
}

// Selection by the smallest angle, moving it up so that ties keep their order.
void SpeakerLayout_Sort(float* angles, int32_t* channelIds, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        int32_t smallest = i;
        for (int32_t j = i + 1; j < count; ++j) {
            if (angles[j] < angles[smallest])
                smallest = j;
        }
        const float angle = angles[smallest];
        const int32_t channel = channelIds[smallest];
        // Shifting instead of swapping is what keeps ties in order: for 30 (a), 30 (b), -30 a swap
        // would give -30, b, a, while the shift gives -30, a, b. Both arrays move together, so
        // each angle stays with its channel.
        for (int32_t j = smallest; j > i; --j) {
            angles[j] = angles[j - 1];
            channelIds[j] = channelIds[j - 1];
        }
        angles[i] = angle;
        channelIds[i] = channel;
    }
}

}  // namespace

const char* AL_ConfigGetString(const char*, const char* defaultValue)
{
    return defaultValue;
}

void ALu_ParseSpeakerLayout(const char* key, float* angles, int32_t* channelIds, int32_t count)
{
    const char* layout = AL_ConfigGetString(key, "");
    if (*layout)
        ALu_ApplySpeakerLayout(key, layout, angles, channelIds, count);
}

// Works on a copy, because splitting writes into the text. A bad entry is reported and skipped
// while the others still apply. Sorting waits until the last entry, when all the angles are final.
void ALu_ApplySpeakerLayout(const char* key, const char* layout, float* angles, int32_t* channelIds, int32_t count)
{
    char text[kSpeakerLayoutMaxText + 1];
    strncpy(text, layout, kSpeakerLayoutMaxText);
    text[kSpeakerLayoutMaxText] = '\0';
    char* rest = text;
    while (rest) {
        char* comma = strchr(rest, ',');
        if (comma)
            *comma = '\0';
        SpeakerLayout_ApplyEntry(key, rest, angles, channelIds, count);
        // A trailing comma leaves one more, empty entry, which is reported as an unknown speaker.
        rest = comma ? comma + 1 : nullptr;
    }
    SpeakerLayout_Sort(angles, channelIds, count);
}
