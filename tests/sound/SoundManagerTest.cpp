// The sound manager: the SOND and AUDO readers, id numbering, names, start-up
// and the per-frame fades and soft stops.
#include <atomic>
#include <chrono>
#include <thread>

#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Clock.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"
#include "Files/Sound/DUVodiDO/AL_Startup.h"
#include "tests/sound/SoundTestSupport.h"

namespace {

using namespace soundtest;

// The clock the tick reads, moved by hand; the silent device's thread sleeps
// in real time.
std::atomic<int64_t> g_ManagerNow{1000000};

// Handed to AL_SetClock as the time source. Time stands still until a test assigns g_ManagerNow,
// which makes the fade positions below exact; the value is atomic because other threads may read
// it meanwhile.
int64_t ManagerNow()
{
    return g_ManagerNow;
}

// Ignores the requested time and sleeps one real millisecond. A wait measured on the hand-moved
// clock might never end, and returning at once would make a waiting thread spin.
void ManagerSleep(int32_t)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class SoundManagerTest : public SoundTest {
protected:
    // The clock is replaced before a test calls Start, so the audio starts up on the hand-moved
    // time.
    void SetUp() override
    {
        SoundTest::SetUp();
        AL_SetClock(ManagerNow, ManagerSleep);
    }

    // The base class shuts the audio down first, so the clock is not exchanged while the device is
    // still running.
    void TearDown() override
    {
        SoundTest::TearDown();
        AL_SetClock(nullptr, nullptr);
    }
};

TEST_F(SoundManagerTest, KindCodesGiveTheStreamedCompressedAndDecodeFlags)
{
    struct Case {
        int32_t kind;
        bool streamed, compressed, decompressOnLoad;
    };
    // Codes 5 and 100 mean streamed and compressed, 102 compressed in memory, and 103 decoded on
    // load. The remaining rows, among them a negative code and ones past 103, must set no flag at
    // all.
    const Case cases[] = {{0, false, false, false},  {5, true, true, false},     {-3, false, false, false},
                          {100, true, true, false},  {101, false, false, false}, {102, false, true, false},
                          {103, false, false, true}, {104, false, false, false}, {250, false, false, false}};
    std::vector<std::optional<lxdata::SoundDesc>> sounds;
    for (const Case& c : cases)
        sounds.push_back(Sound("snd_" + std::to_string(c.kind), c.kind, 0));
    // Start is not called, so the checks see the records as the reader leaves them: no AL buffer
    // (-1), no known length (-1) and one channel.
    ASSERT_TRUE(LoadGame(sounds, {}));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const cAudio_Sound* sound = Audio_GetSound(int32_t(i));
        ASSERT_NE(sound, nullptr) << cases[i].kind;
        EXPECT_EQ(sound->streamed, cases[i].streamed) << cases[i].kind;
        EXPECT_EQ(sound->compressed, cases[i].compressed) << cases[i].kind;
        EXPECT_EQ(sound->decompressOnLoad, cases[i].decompressOnLoad) << cases[i].kind;
        EXPECT_EQ(sound->alBuffer, -1);
        EXPECT_EQ(sound->length, -1.0f);
        EXPECT_EQ(sound->channels, 1);
    }
}

TEST_F(SoundManagerTest, TheRecordTakesItsVolumeGroupAndFileName)
{
    lxdata::SoundDesc sound = Sound("snd_loud", 0, 7, 2);
    sound.volume = 0.25f;
    // Naming groups switches the audio-group option on, which lets the record keep group 2. There
    // are no audio entries, yet index 7 must be kept as read.
    ASSERT_TRUE(LoadGame({sound}, {}, {"audiogroup_default", "music", "speech"}));
    const cAudio_Sound* loaded = Audio_GetSound(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->gain, 0.25f);
    EXPECT_EQ(loaded->pitch, 1.0f);
    EXPECT_EQ(loaded->group, 2);
    EXPECT_EQ(loaded->audioIndex, 7u);
    EXPECT_STREQ(loaded->fileName, "snd_loud.wav");
    EXPECT_EQ(loaded->audioData, nullptr) << "group 2's data is in its own file";
    EXPECT_EQ(consoles.debug.Text().find("Audio_Load()\n") != std::string::npos, true);
}

TEST_F(SoundManagerTest, NamesAreFoundExactlyAndEmptySlotsHaveNone)
{
    // An id is a position in this list and an empty slot uses one up, so snd_b is 2 and the second
    // snd_a is 3.
    ASSERT_TRUE(LoadGame({Sound("snd_a", 0, 0), std::nullopt, Sound("snd_b", 0, 0), Sound("snd_a", 0, 0)}, {}));
    Start();
    // The two kinds of miss differ: an empty slot inside the table gives null, while an id outside
    // the table gives the text "<undefined>".
    EXPECT_EQ(Audio_GetName(1), nullptr) << "an empty slot";
    EXPECT_STREQ(Audio_GetName(2), "snd_b");
    EXPECT_STREQ(Audio_GetName(4), "<undefined>");
    EXPECT_STREQ(Audio_GetName(-1), "<undefined>");
    EXPECT_EQ(Audio_GetSound(1), nullptr);
    EXPECT_STREQ(Audio_GetSoundName(0), "snd_a");
    EXPECT_EQ(Audio_GetSoundName(4), nullptr);
    EXPECT_EQ(Audio_FindSoundByName("snd_a"), 3) << "the last of equal names";
    EXPECT_EQ(Audio_FindSoundByName("snd_b"), 2);
    EXPECT_EQ(Audio_FindSoundByName("SND_B"), -1);
    EXPECT_EQ(Audio_FindSoundByName(nullptr), -1);
    EXPECT_TRUE(Audio_AssetExists(0));
    EXPECT_FALSE(Audio_AssetExists(1));
    EXPECT_FALSE(Audio_AssetExists(4));
    // With noAudio set, even a loaded asset is reported as missing. The flag is put back at once
    // because the checks below run without it.
    g_CommandLine.noAudio = true;
    EXPECT_FALSE(Audio_AssetExists(0));
    g_CommandLine.noAudio = false;

    // The voice sits in slot 0 but plays sound 2, so the expected name shows that the lookup goes
    // through the voice's sound id and not its slot.
    CNoise* voice = MakeVoice(0, 2);
    voice->active = true;
    EXPECT_STREQ(Audio_GetName(voice->instanceId), "snd_b") << "an instance names its sound";
    g_AudioSoundOn = false;
    EXPECT_STREQ(Audio_GetName(2), "<undefined>") << "sound off";
}

TEST_F(SoundManagerTest, IdsAboveTheAssetsResolveOnlyInTheirOwnTables)
{
    ASSERT_TRUE(LoadGame({Sound("snd_a", 0, 0)}, {}));
    EXPECT_NE(Audio_GetSound(0), nullptr);
    EXPECT_EQ(Audio_GetSound(1), nullptr);
    EXPECT_EQ(Audio_GetSound(100000), nullptr) << "no buffer sounds";
    // Each table has its own id base: buffer sounds start at 100000, play queues at 200000 and
    // streams at 300000. With 16 slots and only slot 1 filled, 100001 resolves while 100000 finds
    // an empty slot.
    g_AudioBufferSounds.SetLength(16);
    g_AudioBufferSounds.data[1] = new cAudio_Sound();
    g_AudioStreams.SetLength(1);
    g_AudioStreams.data[0] = new cAudio_Sound();
    EXPECT_EQ(Audio_GetSound(100001), g_AudioBufferSounds.data[1]);
    EXPECT_EQ(Audio_GetSound(100000), nullptr) << "an empty buffer-sound slot";
    EXPECT_EQ(Audio_GetSound(200000), nullptr) << "no play queues";
    EXPECT_EQ(Audio_GetSound(300000), g_AudioStreams.data[0]);
    // The record stays in the table; the flag alone is enough to hide it from the lookup.
    g_AudioStreams.data[0]->destroyed = true;
    EXPECT_EQ(Audio_GetSound(300000), nullptr) << "a destroyed stream";
    EXPECT_EQ(Audio_GetSound(400001), nullptr);
}

TEST_F(SoundManagerTest, StartUpMakesThePoolOnTheSilentDevice)
{
    ASSERT_TRUE(LoadGame({Sound("snd_a", 0, 0)}, {SmallWave()}));
    // The fixture names an SDL driver that does not exist, so a device that is still there
    // afterwards is the silent one.
    Start();
    EXPECT_TRUE(Audio_IsOn());
    EXPECT_NE(AL_GetDevice(), nullptr);
    EXPECT_EQ(g_AudioSourceCount, 128);
    EXPECT_EQ(g_AudioVoiceLimit, 128);
    // Every call uses up a number, so the second call gives 400002 and voices made later would
    // continue from there.
    EXPECT_EQ(Audio_NewInstanceId(), 400001) << "the first voice";
    EXPECT_EQ(Audio_NewInstanceId(), 400002);
    EXPECT_EQ(consoles.error.Text().find("OpenAL error"), std::string::npos) << consoles.error.Text();
}

TEST_F(SoundManagerTest, NoAudioOpensNoDeviceAndLeavesSoundOff)
{
    // This has to be set before Start, since start-up is where a device would be opened.
    g_CommandLine.noAudio = true;
    ASSERT_TRUE(LoadGame({Sound("snd_a", 0, 0)}, {SmallWave()}));
    Start();
    EXPECT_FALSE(Audio_IsOn());
    EXPECT_FALSE(g_AudioSoundOn);
    EXPECT_EQ(AL_GetDevice(), nullptr);
    EXPECT_EQ(g_AudioSourceCount, 0);
    // No fallback message means that opening a device was not even tried, as opposed to tried and
    // failed.
    EXPECT_EQ(consoles.error.Text().find("Falling back"), std::string::npos);
}

TEST_F(SoundManagerTest, AGameWithoutGroupsLoadsEverySoundIntoGroupZero)
{
    const std::vector<uint8_t> ogg = ReadFixture("mono.ogg");
    ASSERT_FALSE(ogg.empty());
    // Groups 3 and 5 are asked for, but the game lists no groups, so the sounds land in group 0
    // and load at start-up. The last two sounds share entry 1, once decoded on load and once kept
    // compressed.
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0, 3), Sound("snd_ogg", 103, 1, 5), Sound("snd_mem", 102, 1)},
                         {SmallWave(100), ogg}));
    Start();
    const cAudio_Sound* wave = Audio_GetSound(0);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->group, 0);
    ASSERT_GT(wave->alBuffer, 0);
    int32_t size = 0;
    alGetBufferi(uint32_t(wave->alBuffer), AL_SIZE, &size);
    // The wave has 100 samples of two bytes each.
    EXPECT_EQ(size, 200);
    const cAudio_Sound* decoded = Audio_GetSound(1);
    ASSERT_GT(decoded->alBuffer, 0);
    alGetBufferi(uint32_t(decoded->alBuffer), AL_SIZE, &size);
    EXPECT_EQ(size, 22050 * 2) << "one second of 16-bit mono";
    const cAudio_Sound* memory = Audio_GetSound(2);
    // Kind 102 keeps the Ogg bytes as they are, so there is no AL buffer and the stored data must
    // equal the fixture byte for byte.
    EXPECT_EQ(memory->alBuffer, -1);
    EXPECT_EQ(memory->compressedSize, ogg.size());
    ASSERT_NE(memory->compressedData, nullptr);
    EXPECT_EQ(memcmp(memory->compressedData, ogg.data(), ogg.size()), 0);
    EXPECT_TRUE(AudioGroupSet_IsLoaded(0));

    // The buffer plays on a source of the pool.
    alSourcei(g_AudioSources[0], AL_BUFFER, uint32_t(wave->alBuffer));
    alSourcePlay(g_AudioSources[0]);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SoundManagerTest, AnEntryOutsideTheFileGivesNoData)
{
    std::vector<uint8_t> bytes = BuildGame({Sound("snd_a", 0, 0), Sound("snd_b", 0, 1)}, {SmallWave(), SmallWave()});
    const uint32_t audo = FindChunk(bytes, "AUDO");
    ASSERT_NE(audo, 0u);
    // Two bytes before the end of the file, too close for even a 4-byte word to fit.
    const auto past = uint32_t(bytes.size() - 2);
    // The chunk has 8 header bytes, a 4-byte count and then the entry offsets, so 8 + 8 is the
    // offset of the second entry.
    memcpy(bytes.data() + audo + 8 + 8, &past, 4);
    ASSERT_TRUE(LoadBytes(bytes));
    Start();
    // The damage stays with its own entry: the first sound still has its data.
    EXPECT_NE(Audio_GetSound(0)->audioData, nullptr);
    EXPECT_EQ(Audio_GetSound(1)->audioData, nullptr);
    EXPECT_EQ(Audio_GetSound(1)->alBuffer, -1);
}

TEST_F(SoundManagerTest, AFileNameOutsideTheFileEndsTheLoadAndLeavesNothingBehind)
{
    std::vector<uint8_t> bytes = BuildGame({Sound("snd_a", 0, 0)}, {SmallWave()});
    // The first record's offset follows the 8 header bytes and the 4-byte count. Within the
    // record, the file name's offset is the fourth word, at byte 12.
    const uint32_t record = ReadWord(bytes, FindChunk(bytes, "SOND") + 12);
    const uint32_t outside = 0x7FFFFFF0u;
    memcpy(bytes.data() + record + 12, &outside, 4);
    // The loader's exit function throws LoadEnded in these tests, and LoadBytes turns that into
    // false.
    EXPECT_FALSE(LoadBytes(bytes));
    EXPECT_NE(consoles.error.Text().find("sound file name"), std::string::npos) << consoles.error.Text();
}

TEST_F(SoundManagerTest, AFadeMovesWithTheClockAndLandsExactlyOnItsTarget)
{
    ASSERT_TRUE(LoadGame({Sound("snd_a", 0, 0)}, {SmallWave()}));
    Start();
    cAudio_Sound* sound = Audio_GetSound(0);
    const int64_t start = g_ManagerNow;
    sound->fadeStartGain = 0.1f;
    sound->fadeTargetGain = 0.7f;
    sound->fadeStartTime = start;
    sound->fadeEndTime = start + 3000;
    // Half of the 3000 units have passed, so the gain is 0.1 + 0.6 * 0.5 = 0.4, and the end time
    // stays set because the fade is still running.
    g_ManagerNow = start + 1500;
    Audio_Tick();
    EXPECT_EQ(g_AudioTickTime, start + 1500);
    EXPECT_NEAR(sound->gain, 0.4f, 1e-6f);
    EXPECT_EQ(sound->fadeEndTime, start + 3000);
    // One unit past the end. The gain is compared exactly here, so the target itself must be
    // stored and not a computed value close to it. An end time of 0 marks that no fade is running.
    g_ManagerNow = start + 3001;
    Audio_Tick();
    EXPECT_EQ(sound->gain, 0.7f);
    EXPECT_EQ(sound->fadeEndTime, 0);
}

TEST_F(SoundManagerTest, AVoiceFadesAndASoftStopCountsThreeTicks)
{
    ASSERT_TRUE(LoadGame({Sound("snd_a", 0, 0)}, {SmallWave()}));
    Start();
    CNoise* fading = MakeVoice(0, 0);
    fading->active = true;
    fading->gain = 1.0f;
    fading->fadeStartGain = 1.0f;
    fading->fadeTargetGain = 0.0f;
    fading->fadeStartTime = g_ManagerNow;
    fading->fadeEndTime = g_ManagerNow + 1000;
    // The sound's own gain differs from 1 so that its share shows at the source: 0.5 from the
    // fading voice times 0.5 gives 0.25.
    Audio_GetSound(0)->gain = 0.5f;
    CNoise* stopping = MakeVoice(1, 0);
    stopping->active = true;
    stopping->stopCountdown = 1;
    // Half of the fade's 1000 units, which takes the voice from 1 down to 0.5.
    g_ManagerNow += 500;
    Audio_Tick();
    EXPECT_FLOAT_EQ(fading->gain, 0.5f);
    {
        // The lock is held while the source is read, and the block ends it before the next tick.
        ALContextLock locked;
        const VXALSource* source = AL_FindSource(locked.Context(), g_AudioSources[0]);
        ASSERT_NE(source, nullptr);
        EXPECT_FLOAT_EQ(source->gain, 0.25f) << "voice gain times sound gain";
    }
    // The second tick stops it hard, and the release clears the countdown.
    const int32_t expected[] = {2, 0, 0};
    // Each pass checks what the previous tick left and then ticks again. The count was set to 1,
    // the tick above raised it to 2, and the second tick stops the voice and brings it back to 0,
    // where the third leaves it.
    for (int32_t count : expected) {
        EXPECT_EQ(stopping->stopCountdown, count);
        Audio_Tick();
    }
    EXPECT_FALSE(stopping->active);
}

}  // namespace
