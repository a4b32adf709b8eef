// Playing sounds through the builtins on the silent device: the choice of a
// voice, stops, fades, pitch, the channel count and the queries.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "Files/Code/Code_Function.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Clock.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using namespace soundtest;

std::atomic<int64_t> g_PlayNow{1000000};

int64_t PlayNow()
{
    return g_PlayNow;
}

// The device's thread sleeps only once it has read its start time.
std::atomic<int64_t> g_PlaySleeps{0};

void PlaySleep(int32_t)
{
    ++g_PlaySleeps;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class PlayTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        g_PlaySleeps = 0;
        AL_SetClock(PlayNow, PlaySleep);
    }

    void TearDown() override
    {
        SoundTest::TearDown();
        AL_SetClock(nullptr, nullptr);
    }

    // Sound 0 an uncompressed wave, sound 1 an Ogg sound decoded while playing.
    void StartGame()
    {
        ASSERT_TRUE(
            LoadGame({Sound("snd_wave", 0, 0), Sound("snd_ogg", 102, 1)}, {SmallWave(), ReadFixture("mono.ogg")}));
        Start();
    }

    static int32_t Play(int32_t sound, double priority, bool loop = true)
    {
        return int32_t(Number(Call("audio_play_sound", {Real(sound), Real(priority), Real(loop ? 1 : 0)})));
    }

    static int32_t State(const CNoise* voice)
    {
        int32_t state = 0;
        alGetSourcei(g_AudioSources[voice->sourceIndex], AL_SOURCE_STATE, &state);
        return state;
    }
};

TEST_F(PlayTest, AFullPoolIsStolenOnlyStrictlyBelowThePriority)
{
    StartGame();
    ASSERT_EQ(g_AudioVoiceLimit, 128);
    std::vector<int32_t> ids;
    for (int i = 0; i < 128; ++i)
        ids.push_back(Play(0, 5));
    EXPECT_EQ(ids.front(), AUDIO_INSTANCE_BASE + 1);
    EXPECT_EQ(Play(0, 5), -1);
    const int32_t stealer = Play(0, 6);
    EXPECT_EQ(g_AudioVoices.data[0]->instanceId, stealer) << "the first voice of the lowest priority goes";
    EXPECT_EQ(g_AudioVoices.data[1]->instanceId, ids[1]);
    EXPECT_FALSE(Number(Call("audio_is_playing", {Real(ids[0])})));
}

// The process-wide error word is read by the next device open, which takes
// any code in it for its own failure and falls back to the silent device.
TEST_F(PlayTest, AShutdownWhileAVoicePlaysLeavesNoErrorBehind)
{
    StartGame();
    ASSERT_NE(Play(0, 5), -1);
    alGetError();
    Audio_Shutdown();
    EXPECT_EQ(alGetError(), uint32_t(AL_NO_ERROR));
}

TEST_F(PlayTest, AnUncompressedRequestNeverStealsACompressedVoice)
{
    StartGame();
    for (int i = 0; i < 128; ++i)
        Play(0, 1);
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i)
        g_AudioVoices.data[i]->compressed = true;
    EXPECT_EQ(Play(0, 9), -1);
    const int32_t compressed = Play(1, 9);
    EXPECT_NE(compressed, -1);
    EXPECT_EQ(g_AudioVoices.data[0]->instanceId, compressed);
}

TEST_F(PlayTest, ASoftStoppedVoiceIsTheFirstVictimAndStopsTwoTicksLater)
{
    StartGame();
    std::vector<int32_t> ids;
    for (int i = 0; i < 128; ++i)
        ids.push_back(Play(0, 5));
    Call("audio_stop_sound", {Real(ids[3])});
    CNoise* stopping = g_AudioVoices.data[3];
    EXPECT_EQ(stopping->stopCountdown, 1);
    EXPECT_FLOAT_EQ(stopping->priority, -1.0e9f);
    EXPECT_FALSE(Number(Call("audio_is_playing", {Real(ids[3])})));
    Audio_Tick();
    EXPECT_EQ(State(stopping), AL_PLAYING);
    Audio_Tick();
    EXPECT_EQ(State(stopping), AL_STOPPED);
    EXPECT_FALSE(stopping->active);

    Call("audio_stop_sound", {Real(ids[7])});
    const int32_t stealer = Play(0, 0);
    EXPECT_EQ(g_AudioVoices.data[3]->instanceId, stealer) << "the released voice is free";
    const int32_t second = Play(0, 0);
    EXPECT_EQ(g_AudioVoices.data[7]->instanceId, second) << "a stopping voice is stolen even at priority 0";
}

TEST_F(PlayTest, AGainFadeLandsAfterItsTimeAndNegativeGainIsZero)
{
    StartGame();
    const int32_t id = Play(0, 1);
    Call("audio_sound_gain", {Real(id), Real(0.5), Real(1000)});
    for (int i = 0; i < 10; ++i) {
        g_PlayNow += 100001;
        Audio_Tick();
    }
    EXPECT_DOUBLE_EQ(Number(Call("audio_sound_get_gain", {Real(id)})), 0.5);
    EXPECT_EQ(Audio_FindVoice(id)->fadeEndTime, 0);
    Call("audio_sound_gain", {Real(id), Real(-3), Real(0)});
    EXPECT_DOUBLE_EQ(Number(Call("audio_sound_get_gain", {Real(id)})), 0.0);
    Call("audio_sound_gain", {Real(0), Real(0.25), Real(0)});
    EXPECT_DOUBLE_EQ(Number(Call("audio_sound_get_gain", {Real(0)})), 0.25);
}

TEST_F(PlayTest, PitchIsClampedToItsRange)
{
    StartGame();
    const int32_t id = Play(0, 1);
    const std::pair<double, float> cases[] = {{1000, 256.0f}, {0, 0.0039f}, {2, 2.0f}};
    for (const auto& [given, stored] : cases) {
        Call("audio_sound_pitch", {Real(id), Real(given)});
        EXPECT_FLOAT_EQ(float(Number(Call("audio_sound_get_pitch", {Real(id)}))), stored) << given;
    }
    EXPECT_DOUBLE_EQ(Number(Call("audio_sound_get_pitch", {Real(AUDIO_INSTANCE_BASE + 9999)})), 1.0);
}

// A sound plays at pitch 2 and stops; then a pitch that is no number (or
// one out of range) goes to a pitch setter or a play argument, and a new
// sound plays on the same voice's source. The new sound plays at a pitch
// in the range, never at the 2 its source kept, and every pitch getter
// answers a number.
TEST_F(PlayTest, APitchThatIsNoNumberLeavesNoNewSoundAtAnEarlierSoundsPitch)
{
    struct Case {
        const char* name;
        // Plays sound 0 on the emitter, after giving the pitch; the instance id.
        std::function<int32_t(int32_t emitter)> play;
        float heard;
    };
    const auto plain = [](int32_t) { return int32_t(Number(Call("audio_play_sound", {Real(0), Real(1), Real(0)}))); };
    const Case cases[] = {
        {"audio_sound_pitch of the sound",
         [&plain](int32_t emitter) {
             Call("audio_sound_pitch", {Real(0), Real(NAN)});
             return plain(emitter);
         },
         1.0f},
        {"audio_sound_pitch of the instance",
         [&plain](int32_t emitter) {
             const int32_t id = plain(emitter);
             Call("audio_sound_pitch", {Real(id), Real(NAN)});
             return id;
         },
         1.0f},
        {"audio_emitter_pitch",
         [](int32_t emitter) {
             Call("audio_emitter_pitch", {Real(emitter), Real(NAN)});
             return int32_t(Number(Call("audio_play_sound_on", {Real(emitter), Real(0), Real(0), Real(1)})));
         },
         1.0f},
        {"audio_play_sound",
         [](int32_t) {
             return int32_t(Number(Call("audio_play_sound", {Real(0), Real(1), Real(0), Real(1), Val(), Real(NAN)})));
         },
         1.0f},
        {"audio_play_sound_on",
         [](int32_t emitter) {
             return int32_t(Number(
                 Call("audio_play_sound_on", {Real(emitter), Real(0), Real(0), Real(1), Real(1), Real(0), Real(NAN)})));
         },
         1.0f},
        {"audio_play_sound_at",
         [](int32_t) {
             return int32_t(Number(Call("audio_play_sound_at",
                                        {Real(0), Real(0), Real(0), Real(0), Real(100), Real(1000), Real(1), Real(0),
                                         Real(1), Real(1), Real(0), Real(NAN)})));
         },
         1.0f},
        {"audio_play_sound, a negative pitch",
         [](int32_t) {
             return int32_t(Number(Call("audio_play_sound", {Real(0), Real(1), Real(0), Real(1), Val(), Real(-1)})));
         },
         0.0039f},
        {"audio_emitter_pitch, infinite",
         [](int32_t emitter) {
             Call("audio_emitter_pitch", {Real(emitter), Real(INFINITY)});
             return int32_t(Number(Call("audio_play_sound_on", {Real(emitter), Real(0), Real(0), Real(1)})));
         },
         1.0f},
    };
    StartGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t emitter = int32_t(Number(Call("audio_emitter_create")));
        const int32_t first = int32_t(
            Number(Call("audio_play_sound", {Real(0), Real(1), Real(0), Real(1), Val(), Real(2)})));
        const CNoise* played = Audio_FindVoice(first);
        ASSERT_NE(played, nullptr);
        const int32_t slot = played->sourceIndex;
        const uint32_t source = g_AudioSources[slot];
        float pitch = 0;
        alGetSourcef(source, AL_PITCH, &pitch);
        ASSERT_FLOAT_EQ(pitch, 2.0f);
        Audio_StopAll(true);
        const int32_t id = c.play(emitter);
        const CNoise* voice = Audio_FindVoice(id);
        ASSERT_NE(voice, nullptr);
        ASSERT_EQ(voice->sourceIndex, slot) << "the same voice's source";
        alGetSourcef(source, AL_PITCH, &pitch);
        EXPECT_FLOAT_EQ(pitch, c.heard);
        for (const Val& answer : {Call("audio_sound_get_pitch", {Real(id)}), Call("audio_sound_get_pitch", {Real(0)}),
                                  Call("audio_emitter_get_pitch", {Real(emitter)})})
            EXPECT_TRUE(std::isfinite(Number(answer)));
        EXPECT_FLOAT_EQ(float(Number(Call("audio_sound_get_pitch", {Real(id)}))), c.heard);
        Audio_StopAll(true);
        Call("audio_emitter_free", {Real(emitter)});
    }
    for (const char* line : {"audio_play_sound: pitch nan is not a number, the sound plays at pitch 1\n",
                             "audio_emitter_pitch: pitch nan is not a finite number, the pitch stays 1\n",
                             "audio_emitter_pitch: pitch inf is not a finite number, the pitch stays 1\n"})
        EXPECT_NE(consoles.error.Text().find(line), std::string::npos) << line << consoles.error.Text();
}

// A number the AL source takes is the voice's pitch as given, past the
// setter's range too: each play builtin plays at it and the getter answers it.
TEST_F(PlayTest, APlayPitchTheSourceTakesIsPlayedAsGiven)
{
    StartGame();
    const int32_t emitter = int32_t(Number(Call("audio_emitter_create")));
    for (const double given : {1000.0, 300.0, 0.001, 0.0, 2.0}) {
        const Val plays[] = {
            Call("audio_play_sound", {Real(0), Real(1), Real(0), Real(1), Val(), Real(given)}),
            Call("audio_play_sound_on", {Real(emitter), Real(0), Real(0), Real(1), Real(1), Real(0), Real(given)}),
            Call("audio_play_sound_at",
                 {Real(0), Real(0), Real(0), Real(0), Real(100), Real(1000), Real(1), Real(0), Real(1), Real(1),
                  Real(0), Real(given)}),
        };
        for (const Val& played : plays) {
            SCOPED_TRACE(given);
            const CNoise* voice = Audio_FindVoice(int32_t(Number(played)));
            ASSERT_NE(voice, nullptr);
            float pitch = 0;
            alGetSourcef(g_AudioSources[voice->sourceIndex], AL_PITCH, &pitch);
            EXPECT_FLOAT_EQ(pitch, std::max(float(given), 0.001f));
            EXPECT_FLOAT_EQ(float(Number(Call("audio_sound_get_pitch", {played}))), float(given));
        }
        Audio_StopAll(true);
    }
    Call("audio_emitter_free", {Real(emitter)});
}

// The gain the source was given (its AL_GAIN answers the gain its last mix applied).
float GivenGain(uint32_t source)
{
    ALContextLock locked;
    const VXALSource* record = AL_FindSource(locked.Context(), source);
    return record ? record->gain : -1.0f;
}

// A sound of a large pitch and gain of its own is played on an emitter at
// a large pitch and gain, on the source an earlier sound left at pitch 2 and
// gain 0.25; then the emitter's pitch and gain are set again. The source
// plays at the product of the factors each time (AL takes a pitch of 0 as
// 0.001, and a product past a float's range is the largest float), never
// at what the earlier sound or the voice itself had.
TEST_F(PlayTest, ExtremeFactorsTogetherPlayAtTheirProduct)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    const struct {
        const char* name;
        double soundPitch, soundGain, emitter, play;
        float pitch, gain;
        double emitterAfter;
        float pitchAfter, gainAfter;
    } cases[] = {
        {"an emitter of 0", 256, 1e36, 0, 1e38, 0.001f, 0, 1, kLargest, kLargest},
        {"a tiny emitter", 256, 1, 1e-30, 1e38, 2.56e10f, 1e8f, 0, 0.001f, 0},
        {"an emitter of 1", 256, 1e36, 1, 1e38, kLargest, kLargest, 0, 0.001f, 0},
    };
    StartGame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t emitter = int32_t(Number(Call("audio_emitter_create")));
        const int32_t first = int32_t(
            Number(Call("audio_play_sound", {Real(0), Real(1), Real(0), Real(0.25), Val(), Real(2)})));
        const CNoise* played = Audio_FindVoice(first);
        ASSERT_NE(played, nullptr);
        const uint32_t source = g_AudioSources[played->sourceIndex];
        Audio_StopAll(true);
        Call("audio_sound_pitch", {Real(0), Real(c.soundPitch)});
        Call("audio_sound_gain", {Real(0), Real(c.soundGain), Real(0)});
        Call("audio_emitter_pitch", {Real(emitter), Real(c.emitter)});
        Call("audio_emitter_gain", {Real(emitter), Real(c.emitter)});
        const int32_t id = int32_t(Number(Call(
            "audio_play_sound_on", {Real(emitter), Real(0), Real(0), Real(1), Real(c.play), Real(0), Real(c.play)})));
        const CNoise* voice = Audio_FindVoice(id);
        ASSERT_NE(voice, nullptr);
        ASSERT_EQ(g_AudioSources[voice->sourceIndex], source) << "the same voice's source";
        float pitch = 0;
        alGetSourcef(source, AL_PITCH, &pitch);
        EXPECT_FLOAT_EQ(pitch, c.pitch);
        EXPECT_FLOAT_EQ(GivenGain(source), c.gain);
        Call("audio_emitter_pitch", {Real(emitter), Real(c.emitterAfter)});
        Call("audio_emitter_gain", {Real(emitter), Real(c.emitterAfter)});
        alGetSourcef(source, AL_PITCH, &pitch);
        EXPECT_FLOAT_EQ(pitch, c.pitchAfter) << "after the emitter's change";
        EXPECT_FLOAT_EQ(GivenGain(source), c.gainAfter) << "after the emitter's change";
        Audio_StopAll(true);
        Call("audio_emitter_free", {Real(emitter)});
        Call("audio_sound_pitch", {Real(0), Real(1)});
        Call("audio_sound_gain", {Real(0), Real(1), Real(0)});
    }
}

TEST_F(PlayTest, TheChannelCountIsRaisedAndRoundedItsOwnWay)
{
    StartGame();
    Play(0, 1);
    const std::pair<int, int> cases[] = {{1, 4}, {5, 6}, {7, 10}, {8, 8}};
    for (const auto& [given, pool] : cases) {
        Call("audio_channel_num", {Real(given)});
        EXPECT_EQ(g_AudioSourceCount, pool) << given;
        EXPECT_EQ(g_AudioVoiceLimit, pool);
    }
    EXPECT_EQ(g_AudioVoices.length, 0u);
    EXPECT_NE(consoles.error.Text().find("Audio setting channel count to 6\n"), std::string::npos);
}

// A count past what the device makes is bounded and said, read whole (2^32 + 5
// is not 5); the next change is as quick as any.
TEST_F(PlayTest, AChannelCountPastTheDeviceIsBoundedAndSaid)
{
    StartGame();
    const std::pair<double, int> cases[] = {{1e9, AL_MAX_SOURCES},
                                            {8, 8},
                                            {2147483647.0, AL_MAX_SOURCES},
                                            {4294967301.0, AL_MAX_SOURCES},
                                            {NAN, 4},
                                            {AL_MAX_SOURCES - 1.0, AL_MAX_SOURCES},
                                            {-1, 4},
                                            {INFINITY, AL_MAX_SOURCES}};
    for (const auto& [given, pool] : cases) {
        Call("audio_channel_num", {Real(given)});
        EXPECT_EQ(g_AudioSourceCount, pool) << given;
        EXPECT_EQ(g_AudioVoiceLimit, pool) << given;
    }
    EXPECT_NE(consoles.error.Text().find("Audio channel count 1000000000 is more than the 1024 sources the device "
                                         "can make\n"),
              std::string::npos);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    Call("audio_channel_num", {Real(8)});
    EXPECT_GE(Play(0, 1), AUDIO_INSTANCE_BASE);
}

// When the new pool cannot be made the old one's size is made again, and sounds play on it.
TEST_F(PlayTest, APoolThatCannotBeMadeKeepsTheOldOne)
{
    StartGame();
    Call("audio_channel_num", {Real(8)});
    std::vector<uint32_t> others(size_t(AL_MAX_SOURCES - 12));
    alGenSources(int32_t(others.size()), others.data());
    ASSERT_EQ(alGetError(), AL_NO_ERROR);
    Call("audio_channel_num", {Real(16)});
    EXPECT_NE(consoles.error.Text().find("Error creating audio sources 16\n"), std::string::npos);
    EXPECT_EQ(g_AudioSourceCount, 8);
    const int32_t id = Play(0, 1);
    EXPECT_TRUE(Number(Call("audio_is_playing", {Real(id)})));
    alDeleteSources(int32_t(others.size()), others.data());
    Call("audio_channel_num", {Real(16)});
    EXPECT_EQ(g_AudioSourceCount, 16);
}

// A new channel count deletes every voice, so none may stay on an emitter,
// whatever its sound's kind (an Ogg voice first, while its streams can start).
TEST_F(PlayTest, ChangingTheChannelCountTakesEveryVoiceOffItsEmitter)
{
    StartGame();
    for (const int32_t sound : {1, 0}) {
        Call("audio_channel_num", {Real(128)});
        const int32_t emitter = int32_t(Number(Call("audio_emitter_create")));
        const int32_t id = int32_t(Number(Call("audio_play_sound_on", {Real(emitter), Real(sound), Real(0), Real(1)})));
        ASSERT_TRUE(Number(Call("audio_is_playing", {Real(id)}))) << sound;
        Call("audio_channel_num", {Real(64)});
        const CEmitter* record = Audio_GetEmitter(emitter);
        for (uint64_t i = 0; i < record->voices.length; ++i)
            EXPECT_EQ(record->voices.data[i], nullptr) << sound;
        Call("audio_emitter_gain", {Real(emitter), Real(0.5)});
        Audio_Tick();
    }
}

// Stream threads serve every fourth source up to the 128th: a smaller pool
// leaves Ogg sounds silent, which is said once.
TEST_F(PlayTest, TooFewChannelsForTheStreamsAreReportedOnce)
{
    StartGame();
    Call("audio_channel_num", {Real(64)});
    const int32_t first = Play(1, 1);
    const int32_t second = Play(1, 1);
    EXPECT_FALSE(Number(Call("audio_is_playing", {Real(first)})));
    EXPECT_FALSE(Number(Call("audio_is_playing", {Real(second)})));
    const std::string line = "Ogg streaming needs 128 audio channels, 64 set: some compressed and streamed sounds "
                             "will not play\n";
    const std::string text = consoles.error.Text();
    ASSERT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line));
}

TEST_F(PlayTest, APausedVoiceCountsAsPlayingAndResumes)
{
    StartGame();
    const int32_t id = Play(0, 1);
    Call("audio_pause_sound", {Real(id)});
    EXPECT_TRUE(Number(Call("audio_is_playing", {Real(id)})));
    EXPECT_TRUE(Number(Call("audio_is_paused", {Real(id)})));
    EXPECT_TRUE(Number(Call("audio_is_paused", {Real(0)})));
    Call("audio_resume_all");
    EXPECT_FALSE(Number(Call("audio_is_paused", {Real(id)})));
    EXPECT_TRUE(Number(Call("audio_is_playing", {Real(0)})));
}

TEST_F(PlayTest, OptionalArgumentsAreTakenByTheExactCount)
{
    StartGame();
    const int32_t undefinedOffset = int32_t(
        Number(Call("audio_play_sound", {Real(0), Real(1), Real(1), Real(0.5), Val(), Real(2)})));
    const CNoise* voice = Audio_FindVoice(undefinedOffset);
    ASSERT_NE(voice, nullptr);
    EXPECT_FLOAT_EQ(voice->gain, 0.5f);
    EXPECT_FLOAT_EQ(voice->startOffset, -1.0f);
    EXPECT_FLOAT_EQ(voice->pitch, 2.0f);
    const int32_t eight = int32_t(Number(
        Call("audio_play_sound", {Real(0), Real(1), Real(1), Real(0.5), Real(0.01), Real(2), Real(2), Real(9)})));
    voice = Audio_FindVoice(eight);
    ASSERT_NE(voice, nullptr);
    EXPECT_FLOAT_EQ(voice->gain, 1.0f);
    EXPECT_FLOAT_EQ(voice->startOffset, -1.0f);
    EXPECT_EQ(voice->listenerMask, 1);
    EXPECT_TRUE(Call("audio_play_sound", {Real(0), Real(1)}).IsUndefined());
    EXPECT_NE(consoles.error.Text().find("audio_play_sound requires at least 3 arguments"), std::string::npos);
}

// A sound at a position no distance can be taken of still ends: its voice
// is free again once its length has played.
TEST_F(PlayTest, ASoundAtAPositionThatIsNotANumberStillEnds)
{
    StartGame();
    const double nan = std::nan("");
    const int32_t at = int32_t(
        Number(Call("audio_play_sound_at",
                    {Real(0), Real(nan), Real(0), Real(0), Real(100), Real(300), Real(1), Real(0), Real(1)})));
    const int32_t emitter = int32_t(Number(Call("audio_emitter_create")));
    Call("audio_emitter_position", {Real(emitter), Real(1e300), Real(0), Real(0)});
    const int32_t on = int32_t(Number(Call("audio_play_sound_on", {Real(emitter), Real(0), Real(0), Real(1)})));
    ASSERT_GE(at, AUDIO_INSTANCE_BASE);
    ASSERT_GE(on, AUDIO_INSTANCE_BASE);
    Audio_Tick();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_PlaySleeps == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    g_PlayNow += 1000000;
    while (
        (Number(Call("audio_is_playing", {Real(at)})) != 0.0 || Number(Call("audio_is_playing", {Real(on)})) != 0.0) &&
        std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(Number(Call("audio_is_playing", {Real(at)})), 0.0);
    EXPECT_EQ(Number(Call("audio_is_playing", {Real(on)})), 0.0);
}

// A hundred plays of the looping wave, the builtin called as compiled code
// calls it, each play's seconds added to seconds: the voices they take are
// those of the slots from first on.
void PlayTest_TimePlays(int32_t first, std::vector<double>* seconds)
{
    int32_t play = -1;
    ASSERT_TRUE(Function_Find("audio_play_sound", &play));
    Val args[] = {Real(0), Real(1), Real(1)};
    RValue* argv[] = {&args[0].v, &args[1].v, &args[2].v};
    std::vector<double> ids;
    for (int i = 0; i < 100; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Val id;
        Builtin_Call(nullptr, nullptr, &id.v, 3, play, argv);
        seconds->push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ids.push_back(Number(id));
    }
    for (int32_t i = 0; i < 100; ++i) {
        const CNoise* voice = Audio_FindVoice(int32_t(ids[size_t(i)]));
        ASSERT_NE(voice, nullptr) << "every play taken";
        ASSERT_EQ(voice->sourceIndex, first + i);
    }
}

// Stops the voices of a hundred slots from first on: two ticks later they
// are free again.
void PlayTest_FreeSlots(int32_t first)
{
    for (int32_t slot = first; slot < first + 100; ++slot)
        Call("audio_stop_sound", {Real(g_AudioVoices.data[slot]->instanceId)});
    Audio_Tick();
    Audio_Tick();
}

double PlayTest_Median(std::vector<double> seconds)
{
    std::nth_element(seconds.begin(), seconds.begin() + ptrdiff_t(seconds.size() / 2), seconds.end());
    return seconds[seconds.size() / 2];
}

// On a pool of 1,024 voices with 900 looping ones live, plays that take
// voices freed after the first 100 and plays that take those after all
// 900: a play of the second kind costs within 15x of one of the first. The
// two take turns, each first in every other round, so that a busy machine
// slows both alike, and their medians leave its pauses out.
TEST_F(PlayTest, APlayCostsInProportionToTheLiveVoices)
{
    StartGame();
    Call("audio_channel_num", {Real(1024)});
    ASSERT_EQ(g_AudioVoiceLimit, 1024);
    for (int i = 0; i < 1000; ++i)
        Play(0, 1);
    PlayTest_FreeSlots(900);
    std::vector<double> afterFew, afterMany;
    for (int round = 0; round < 6; ++round) {
        for (const int32_t first : {round % 2 ? 100 : 900, round % 2 ? 900 : 100}) {
            if (first == 100)
                PlayTest_FreeSlots(100);
            ASSERT_NO_FATAL_FAILURE(PlayTest_TimePlays(first, first == 100 ? &afterFew : &afterMany));
            if (first == 900)
                PlayTest_FreeSlots(900);
        }
    }
    const double few = PlayTest_Median(afterFew);
    const double many = PlayTest_Median(afterMany);
    EXPECT_LT(many, 15 * few) << few << " s a play after 100 live voices, " << many << " s after 900";
}

// A position that is no finite number, or past the end, given to a
// streamed, a decoded and a wave voice while each plays and to their
// sounds: every position reads a number within the sound's length, and a
// later seek still works.
TEST_F(PlayTest, ATrackPositionThatIsNoFiniteNumberReachesNoVoice)
{
    g_OggThreadsDisabled = true;
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0), Sound("snd_decoded", 103, 1), Sound("snd_streamed", 102, 1)},
                         {SmallWave(22050), ReadFixture("mono.ogg")}));
    Start();
    const auto poll = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        Audio_PollOgg();
    };
    std::vector<double> targets = {0, 1, 2};
    for (int32_t sound = 0; sound < 3; ++sound)
        targets.push_back(Play(sound, 1));
    poll();
    for (const double seconds : {double(NAN), double(INFINITY), -double(INFINITY), 1e30, 0.5}) {
        SCOPED_TRACE(seconds);
        for (const double target : targets)
            Call("audio_sound_set_track_position", {Real(target), Real(seconds)});
        poll();
        for (const double target : targets) {
            const double position = Number(Call("audio_sound_get_track_position", {Real(target)}));
            EXPECT_GE(position, 0.0) << target;
            EXPECT_LE(position, Number(Call("audio_sound_length", {Real(target)}))) << target;
            if (seconds == 0.5) {
                EXPECT_NEAR(position, 0.5, 1e-3) << target;
            }
            EXPECT_TRUE(target < AUDIO_INSTANCE_BASE || Number(Call("audio_is_playing", {Real(target)}))) << target;
        }
    }
    EXPECT_EQ(consoles.error.Text().find("ThreadIndex"), std::string::npos) << consoles.error.Text();
}

// A play whose offset lies past its sound's end, on a wave, a decoded and a
// buffer sound: before the mixer moves the voice its position reads the
// length, or where the loop has taken it.
TEST_F(PlayTest, AStartOffsetPastTheEndReadsAPositionWithinTheLength)
{
    ASSERT_TRUE(
        LoadGame({Sound("snd_wave", 0, 0), Sound("snd_decoded", 103, 1)}, {SmallWave(22050), ReadFixture("mono.ogg")}));
    Start();
    const double buffer = Number(Call("buffer_create", {Real(44100), Real(0), Real(1)}));
    const double made = Number(
        Call("audio_create_buffer_sound", {Real(buffer), Real(4), Real(22050), Real(0), Real(0), Real(0)}));
    for (const double sound : {0.0, 1.0, made}) {
        for (const double offset : {2.5, 1e30}) {
            for (const bool loop : {false, true}) {
                SCOPED_TRACE(std::to_string(sound) + " at " + std::to_string(offset) + (loop ? " looping" : ""));
                const double id = Number(
                    Call("audio_play_sound", {Real(sound), Real(1), Real(loop ? 1 : 0), Real(1), Real(offset)}));
                const double position = Number(Call("audio_sound_get_track_position", {Real(id)}));
                EXPECT_GE(position, 0.0);
                EXPECT_LE(position, 1.0);
                if (offset == 2.5) {
                    EXPECT_NEAR(position, loop ? 0.5 : 1.0, 1e-3);
                }
                Call("audio_stop_sound", {Real(id)});
            }
        }
    }
    Audio_Tick();
    Audio_Tick();
    Call("audio_free_buffer_sound", {Real(made)});
    Call("buffer_delete", {Real(buffer)});
}

TEST_F(PlayTest, RefusedRequestsSayWhy)
{
    StartGame();
    EXPECT_EQ(Play(7, 1), -1);
    EXPECT_NE(consoles.error.Text().find("Error: No sound found for asset index 7\n"), std::string::npos);
    EXPECT_EQ(int32_t(Number(Call("audio_play_sound_on", {Real(3), Real(0), Real(0), Real(1)}))), -1);
    EXPECT_NE(consoles.error.Text().find("Error: No emitter found for index 3\n"), std::string::npos);
}

TEST_F(PlayTest, ExistsReadsTheTableOfItsIdRange)
{
    StartGame();
    const int32_t id = Play(0, 1);
    struct Case {
        int32_t id;
        bool exists;
    };
    const Case cases[] = {{0, true}, {2, false}, {-1, false}, {100000, false}, {id, true}, {id + 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Number(Call("audio_exists", {Real(c.id)})) != 0.0, c.exists) << c.id;
    EXPECT_DOUBLE_EQ(Number(Call("audio_get_type", {Real(0)})), 0.0);
    EXPECT_DOUBLE_EQ(Number(Call("audio_get_type", {Real(5)})), -1.0);
}

TEST_F(PlayTest, TheLengthComesFromTheBufferAndBoundsTheDefaultPosition)
{
    StartGame();
    Audio_GetSound(0)->length = 0.0f;
    EXPECT_NEAR(Number(Call("audio_sound_length", {Real(0)})), 100.0 / 22050.0, 1e-6);
    Call("audio_sound_set_track_position", {Real(0), Real(1)});
    EXPECT_DOUBLE_EQ(Number(Call("audio_sound_get_track_position", {Real(0)})), 0.0);
    Call("audio_sound_set_track_position", {Real(0), Real(0.001)});
    EXPECT_NEAR(Number(Call("audio_sound_get_track_position", {Real(0)})), 0.001, 1e-6);
    EXPECT_DOUBLE_EQ(Number(Call("audio_sound_length", {Real(9)})), -1.0);
}

}  // namespace
