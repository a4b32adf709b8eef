// Ogg sounds as their headers give them, decoded at load and streamed: more
// channels than two played mixed down for their length, and a rate past
// what an AL buffer carries refused.
#include <chrono>
#include <cmath>
#include <thread>

#include "Files/Sound/DUVodiDO/ALCdevice.h"
#include "Files/Sound/DUVodiDO/AL_Clock.h"
#include "Files/Sound/DUVodiDO/AL_Startup.h"
#include "Files/Sound/DUVodiDO/ALu.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/TestValues.h"

namespace ogglayout {

using namespace soundtest;

constexpr int32_t kDecodedAtLoad = 103;
constexpr int32_t kStreamedFromMemory = 102;
// A period of the silent device's 48000 Hz, short of one stream buffer of
// stereo at 22050 Hz (4096 frames): a stream polled after each never runs dry.
constexpr uint32_t kPeriodFrames = 7680;
constexpr double kPeriodSeconds = kPeriodFrames / 48000.0;

// The clock stands still: the silent device mixes nothing by itself, and the
// test mixes every period and hears it.
int64_t StillNow()
{
    return 1000000;
}

void StillSleep(int32_t)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct Heard {
    double seconds = 0.0;
    // The device's stereo output while the sound played.
    std::vector<int16_t> output;
};

class OggLayoutTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        g_OggThreadsDisabled = true;
        AL_SetClock(StillNow, StillSleep);
    }

    void TearDown() override
    {
        SoundTest::TearDown();
        AL_SetClock(nullptr, nullptr);
    }

    // Plays the sound once and mixes period after period, a stream polled
    // between them, until it no longer plays.
    static Heard PlayOnce(int32_t sound, bool streamed)
    {
        Heard heard;
        const double id = Number(Call("audio_play_sound", {Real(sound), Real(1), Real(0)}));
        heard.seconds = id < 0.0 ? -1.0 : 0.0;
        ALCdevice_struct* device = AL_GetDevice();
        for (int period = 0; id >= 0.0 && period < 40; ++period) {
            if (streamed)
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            Audio_Tick();
            if (Number(Call("audio_is_playing", {Real(id)})) == 0.0)
                break;
            const size_t at = heard.output.size();
            heard.output.resize(at + 2 * kPeriodFrames);
            ALu_MixData(device, heard.output.data() + at, kPeriodFrames, true);
            ALu_AdvanceSources(device, kPeriodFrames);
            heard.seconds += kPeriodSeconds;
        }
        return heard;
    }
};

// The root mean square of one side of a stretch of the output.
double SideLevel(const std::vector<int16_t>& output, size_t first, size_t frames, int side)
{
    double sum = 0.0;
    for (size_t i = first; i < first + frames; ++i)
        sum += double(output[2 * i + side]) * output[2 * i + side];
    return std::sqrt(sum / double(frames));
}

// How closely the left side of a stretch of the output follows the first
// channel of the fixture's six, at the device's rate: 1 for the same shape.
double LeftLikeness(const std::vector<int16_t>& output, const std::vector<int16_t>& encoded, size_t first,
                    size_t frames)
{
    double both = 0.0, heard = 0.0, meant = 0.0;
    for (size_t i = first; i < first + frames; ++i) {
        const double at = double(i) * 22050.0 / 48000.0;
        const auto whole = size_t(at);
        const double a = encoded[6 * whole];
        const double b = encoded[6 * std::min(whole + 1, encoded.size() / 6 - 1)];
        const double expected = a + (b - a) * (at - double(whole));
        both += expected * output[2 * i];
        heard += double(output[2 * i]) * output[2 * i];
        meant += expected * expected;
    }
    return both / std::sqrt(heard * meant + 1.0);
}

// The Ogg data as a stream of the serial number: every page takes it and
// its checksum is made again, so that the data can follow another file's
// as the next link of a chain.
std::vector<uint8_t> WithSerial(std::vector<uint8_t> ogg, uint32_t serial)
{
    for (size_t at = 0; at + 27 <= ogg.size();) {
        const size_t header = 27 + size_t(ogg[at + 26]);
        size_t body = 0;
        for (size_t i = 0; i < ogg[at + 26]; ++i)
            body += ogg[at + 27 + i];
        memcpy(&ogg[at + 14], &serial, 4);
        ogg_page page{&ogg[at], long(header), &ogg[at + header], long(body)};
        ogg_page_checksum_set(&page);
        at += header + body;
    }
    return ogg;
}

// The Ogg data behind the first page of another stream, as a file that
// carries more than sound starts: the Vorbis stream's first page follows.
std::vector<uint8_t> BehindAnotherStream(const std::vector<uint8_t>& ogg)
{
    std::vector<uint8_t> other(27 + 1 + 16, 0);
    memcpy(other.data(), "OggS", 4);
    other[5] = 2;  // the first page of its stream
    other[14] = 99;  // its serial number
    other[26] = 1;
    other[27] = 16;
    memcpy(&other[28], "fishead", 7);
    ogg_page page{other.data(), 28, other.data() + 28, 16};
    ogg_page_checksum_set(&page);
    other.insert(other.end(), ogg.begin(), ogg.end());
    return other;
}

TEST_F(OggLayoutTest, MoreChannelsThanTwoPlayMixedDownForTheirLength)
{
    const std::vector<uint8_t> mono = ReadFixture("mono.ogg");
    const std::vector<uint8_t> surround = ReadFixture("surround.ogg");
    const std::vector<int16_t> encoded = ReadSamples("surround.raw");
    ASSERT_FALSE(surround.empty());
    ASSERT_EQ(encoded.size(), 6u * 22050u);
    const struct {
        const char* name;
        std::vector<uint8_t> ogg;
    } files[] = {
        {"surround", surround},
        {"mono_as_6", WithOggHeader(mono, 6, 22050)},
        {"mono_as_8", WithOggHeader(mono, 8, 22050)},
        {"mono", mono},
    };
    std::vector<std::optional<lxdata::SoundDesc>> sounds;
    std::vector<lxdata::AudioEntry> entries;
    for (const auto& file : files) {
        for (const int32_t kind : {kDecodedAtLoad, kStreamedFromMemory}) {
            sounds.push_back(
                Sound(std::string(file.name) + "_" + std::to_string(kind), kind, uint32_t(entries.size())));
            entries.push_back(file.ogg);
        }
    }
    ASSERT_TRUE(LoadGame(sounds, entries));
    Start();
    for (int32_t sound = 0; sound < int32_t(sounds.size()); ++sound) {
        const std::string name = sounds[size_t(sound)]->name;
        SCOPED_TRACE(name);
        const double length = Number(Call("audio_sound_length", {Real(sound)}));
        const Heard heard = PlayOnce(sound, sounds[size_t(sound)]->kind == kStreamedFromMemory);
        if (heard.seconds < 0.0) {
            EXPECT_NE(consoles.error.Text().find(name), std::string::npos) << "refused with a line naming it";
            continue;
        }
        EXPECT_NEAR(length, 1.0, 1e-3);
        EXPECT_GE(heard.seconds, length / 1.5);
        EXPECT_LE(heard.seconds, length * 1.5);
        if (name.rfind("mono_", 0) == 0 && name.find("_as_") == std::string::npos) {
            EXPECT_LE(heard.seconds, length + 2 * kPeriodSeconds) << "the control plays its second";
        }
        if (name.rfind("surround", 0) != 0)
            continue;
        // The tone of the front left channel, on the left alone, from start to end.
        const size_t window = 2400;
        for (size_t first = 0; first + window <= size_t(0.98 * 48000); first += window) {
            EXPECT_GT(LeftLikeness(heard.output, encoded, first, window), 0.9) << "at frame " << first;
            EXPECT_LT(SideLevel(heard.output, first, window, 1), SideLevel(heard.output, first, window, 0) / 8)
                << "at frame " << first;
        }
    }
    EXPECT_EQ(consoles.error.Text().find("ThreadIndex"), std::string::npos) << consoles.error.Text();
}

// Rates 1 and 0x7FFFFFFF are played as the header says; a rate past the
// largest signed 32-bit one is refused as the sound loads, and never played,
// also where another stream's first page comes before the sound's.
TEST_F(OggLayoutTest, ARateAnALBufferCannotCarryIsRefusedAsTheSoundLoads)
{
    const std::vector<uint8_t> mono = ReadFixture("mono.ogg");
    const struct {
        uint32_t rate;
        double length;
        bool behind;
    } rates[] = {{0xFFFFFFFFu, 0.0, false}, {0x80000000u, 0.0, false},
                 {1, 22050.0, false},       {0x7FFFFFFFu, 22050.0 / 2147483647.0, false},
                 {0xFFFFFFFFu, 0.0, true},  {22050, 1.0, true}};
    std::vector<std::optional<lxdata::SoundDesc>> sounds;
    std::vector<lxdata::AudioEntry> entries;
    for (const auto& rate : rates) {
        for (const int32_t kind : {kDecodedAtLoad, kStreamedFromMemory}) {
            sounds.push_back(
                Sound("rate_" + std::to_string(rate.rate) + "_" + std::to_string(kind) + (rate.behind ? "_behind" : ""),
                      kind, uint32_t(entries.size())));
            const std::vector<uint8_t> ogg = WithOggHeader(mono, 1, rate.rate);
            entries.push_back(rate.behind ? BehindAnotherStream(ogg) : ogg);
        }
    }
    ASSERT_TRUE(LoadGame(sounds, entries));
    Start();
    const std::string loaded = consoles.error.Text();
    for (size_t i = 0; i < sounds.size(); ++i) {
        const auto& rate = rates[i / 2];
        const std::string name = sounds[i]->name;
        SCOPED_TRACE(name);
        const int32_t sound = int32_t(i);
        const std::string line = "Ogg sound " + name + ".wav has a sample rate of " + std::to_string(rate.rate) +
            " Hz, which cannot be played: the sound is refused\n";
        const double length = Number(Call("audio_sound_length", {Real(sound)}));
        const double id = Number(Call("audio_play_sound", {Real(sound), Real(1), Real(0)}));
        if (rate.length == 0.0) {
            EXPECT_NE(loaded.find(line), std::string::npos) << loaded;
            EXPECT_EQ(length, 0.0);
            EXPECT_EQ(id, -1.0);
            EXPECT_FALSE(Number(Call("audio_is_playing", {Real(sound)})));
            continue;
        }
        EXPECT_EQ(loaded.find(name + ".wav has a sample rate"), std::string::npos);
        EXPECT_NEAR(length, rate.length, rate.length * 1e-6);
        EXPECT_GE(id, double(AUDIO_INSTANCE_BASE));
    }
    // The controls play a stretch without a checker's report.
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        Audio_Tick();
        std::vector<int16_t> output(2 * kPeriodFrames);
        ALu_MixData(AL_GetDevice(), output.data(), kPeriodFrames, true);
        ALu_AdvanceSources(AL_GetDevice(), kPeriodFrames);
    }
    EXPECT_EQ(consoles.error.Text().find("ThreadIndex"), std::string::npos) << consoles.error.Text();
}

// Chains whose second link has another channel count than the first, read
// by a stream from the frame that puts the first link's end two frames
// short of a half's end: every half but the last is whole, and every frame
// of both links is read, once.
TEST(OggLayoutChainTest, ALinkOfOtherChannelsFollowsTheLastFrameOfTheLinkBefore)
{
    const std::vector<uint8_t> mono = ReadFixture("mono.ogg");
    const std::vector<uint8_t> surround = WithSerial(ReadFixture("surround.ogg"), 7);
    const struct {
        const char* name;
        std::vector<uint8_t> first, second;
        // Of the played layout: stereo, or mono for a mono first link.
        int64_t halfFrames;
    } chains[] = {{"six then one", surround, mono, OGG_HALF_BYTES / 4},
                  {"one then six", mono, surround, OGG_HALF_BYTES / 2}};
    constexpr int64_t kLinkFrames = 22050;
    for (const auto& chain : chains) {
        SCOPED_TRACE(chain.name);
        std::vector<uint8_t> ogg = chain.first;
        ogg.insert(ogg.end(), chain.second.begin(), chain.second.end());
        cAudio_Sound sound;
        sound.compressedData = ogg.data();
        sound.compressedSize = uint32_t(ogg.size());
        SOggChannel channel;
        channel.sound = &sound;
        channel.block = static_cast<uint8_t*>(LX_ALLOC(2 * OGG_HALF_BYTES, true));
        ASSERT_TRUE(OggChannel_OpenSound(&channel, nullptr));
        channel.info = ov_info(&channel.decoder, -1);
        const int64_t beforeEnd = chain.halfFrames - 2 +
            (kLinkFrames - chain.halfFrames) / chain.halfFrames * chain.halfFrames;
        ASSERT_EQ(ov_pcm_seek(&channel.decoder, kLinkFrames - beforeEnd), 0);
        int64_t frames = 0;
        int32_t bytes = 0;
        do {
            bytes = OggChannel_Decode(&channel, false, 0, false);
            frames += bytes * chain.halfFrames / OGG_HALF_BYTES;
        } while (bytes == OGG_HALF_BYTES);
        EXPECT_EQ(frames, beforeEnd + kLinkFrames) << "whole halves up to the last";
        EXPECT_EQ(OggChannel_Decode(&channel, false, 0, false), 0);
    }
}

}  // namespace ogglayout
