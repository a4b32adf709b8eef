// The mixer on memory: readers and steps, loops and queues, channel maps,
// output conversion, delayed starts and gain ramps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "AudioTestSupport.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"

namespace {

using MixerTest = AudioContextTest;

// Checks what the mixer writes and where it leaves each source, using sources made on a device
// that lives in memory. A test fills buffers with known samples, plays a source, and mixes the
// next n frames with Period(n); each call carries on where the last one ended. On a stereo device
// the result is interleaved, so frame i starts at out[i * 2]. Source state and offset are read
// back afterwards, as they move with the mixing. The delay tests also depend on shared times: the
// last mix's time and the tick time, set between a mix and a play.
std::vector<float> Ramp(size_t frames, float scale)
{
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = float(i) * scale;
    return samples;
}

TEST_F(MixerTest, PitchTwoStepsTwoFramesPerOutputFrame)
{
    const std::vector<float> samples = Ramp(1000, 0.001f);
    const uint32_t source = FlatSource(NewBuffer(AL_FORMAT_MONO_FLOAT32, samples));
    alSourcef(source, AL_PITCH, 2.0f);
    alSourcePlay(source);
    const std::vector<float> out = Period(100);
    {
        // The record is read directly, so the context lock is held for this scope only and
        // released before the AL query below.
        ALContextLock locked;
        const VXALSource* record = AL_FindSource(locked.Context(), source);
        // The step is fixed point with 16384 to a source frame, so pitch 2 gives 32768, and 100
        // output frames move the source by 200.
        EXPECT_EQ(ALu_SourceStep(record, record->currentBuffer, &device), 32768u);
    }
    EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 200);
    for (size_t i = 0; i < 99; ++i) {
        ASSERT_FLOAT_EQ(out[i * 2], samples[i * 2]) << i;
        ASSERT_FLOAT_EQ(out[i * 2 + 1], samples[i * 2]) << i;
    }
}

TEST_F(MixerTest, ALoopingSourceWrapsInItsBufferAndNeverMovesOn)
{
    // The two buffers hold different constants, so a single frame read from the second would show
    // as 0.75.
    const std::vector<float> looped(100, 0.25f);
    const std::vector<float> after(100, 0.75f);
    const uint32_t buffers[2] = {NewBuffer(AL_FORMAT_MONO_FLOAT32, looped), NewBuffer(AL_FORMAT_MONO_FLOAT32, after)};
    const uint32_t source = NewSource();
    alSourcei(source, AL_SOURCE_FLAT, 1);
    alSourceQueueBuffers(source, 2, buffers);
    alSourcei(source, AL_LOOPING, 1);
    alSourcePlay(source);
    const std::vector<float> out = Period(250);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], 0.25f) << i;
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), 0);
    // 250 frames over a buffer of 100 wrap twice and leave 50. The wraps do not count as processed
    // buffers.
    EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 50);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), int32_t(AL_PLAYING));
}

// Three buffers of 100 frames are mixed as 150, 100 and 100 frames, so the first two period ends
// fall in the middle of a buffer and the last runs 50 frames past the queue.
TEST_F(MixerTest, AQueueCountsProcessedBuffersAndStopsAfterItsLast)
{
    const std::vector<float> first(100, 0.1f);
    const std::vector<float> second(100, 0.2f);
    const std::vector<float> third = Ramp(100, 0.01f);
    const uint32_t buffers[3] = {NewBuffer(AL_FORMAT_MONO_FLOAT32, first), NewBuffer(AL_FORMAT_MONO_FLOAT32, second),
                                 NewBuffer(AL_FORMAT_MONO_FLOAT32, third)};
    const uint32_t source = NewSource();
    alSourcei(source, AL_SOURCE_FLAT, 1);
    alSourceQueueBuffers(source, 3, buffers);
    alSourcePlay(source);

    std::vector<float> out = Period(150);
    EXPECT_FLOAT_EQ(out[99 * 2], 0.1f);
    // Frame 100 is the second buffer's first, so the change of buffer happens inside a period and
    // without a gap.
    EXPECT_FLOAT_EQ(out[100 * 2], 0.2f);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), 1);
    Period(100);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), 2);
    // The offset counts within the current buffer, not from the head of the queue: 250 frames in
    // all, less two buffers of 100, is 50.
    EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 50);

    out = Period(100);
    // The third buffer has 50 frames left, from its frame 50. Output frame 49, its last, is left
    // unchecked, and silence is required from frame 50 on.
    for (size_t i = 0; i < 49; ++i)
        ASSERT_FLOAT_EQ(out[i * 2], third[50 + i]) << i;
    for (size_t i = 50; i < 100; ++i)
        ASSERT_EQ(out[i * 2], 0.0f) << i;
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), int32_t(AL_STOPPED));
    // The last buffer is not added to the processed count when the source stops, so the count
    // stays at 2 of 3.
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), 2);
    ALContextLock locked;
    EXPECT_EQ(AL_FindSource(locked.Context(), source)->positionInBuffer, 0u);
}

TEST_F(MixerTest, StereoOnAMonoDeviceIsHalfTheSumOfBothSides)
{
    MakeDevice(AL_FORMAT_MONO_FLOAT32);
    // 16384 and 8192 read as 0.5 and 0.25, and half their sum is 0.375.
    const std::vector<int16_t> samples = {16384, 8192, 16384, 8192, 16384, 8192};
    const uint32_t source = NewSource();
    alSourcei(source, AL_BUFFER, NewBuffer(AL_FORMAT_STEREO16, samples));
    alSourcePlay(source);
    const std::vector<float> out = Period(2);
    EXPECT_FLOAT_EQ(out[0], 0.375f);
    EXPECT_FLOAT_EQ(out[1], 0.375f);
}

TEST_F(MixerTest, SixteenBitOutputScalesAndClamps)
{
    MakeDevice(AL_FORMAT_STEREO16);
    const std::vector<float> samples = {1.0f, -1.0f, 0.5f, 2.0f, -3.0f, 0.0f};
    const uint32_t source = FlatSource(NewBuffer(AL_FORMAT_MONO_FLOAT32, samples));
    alSourcePlay(source);
    // Prefilled with 7, so that a value the mixer failed to write would show. Five stereo frames
    // take ten values.
    std::vector<int16_t> out(10, 7);
    ALu_MixData(&device, out.data(), 5, true);
    // The scale is 32768: 0.5 gives 16384 and -1.0 gives -32768 exactly, while 1.0 would give
    // 32768 and is held at 32767. 2.0 and -3.0 are held at the same two ends instead of wrapping
    // round.
    const std::vector<int16_t> expected = {32767, 32767, -32768, -32768, 16384, 16384, 32767, 32767, -32768, -32768};
    EXPECT_EQ(out, expected);
}

struct DelayCase {
    const char* rule;
    int32_t bufferFrequency;
    // Microseconds from the last mix to the play; negative when the play came first.
    int64_t playedAfterMix;
    float sampleOffset;
    // The first output frame in which the source is heard; 0 means it starts with the period.
    uint32_t firstFrame;
};

// A clock that stands still, in microseconds. The last mix's time is then known exactly, and the
// tick time alone decides the delay.
int64_t MixerTest_Now()
{
    return 5000000;
}

TEST_F(MixerTest, ASourcePlayedAfterTheLastMixStartsLateInTheNextPeriod)
{
    // The wait in frames is the delay times the buffer's rate: 10000 microseconds give 480 at
    // 48000 Hz and 240 at 24000 Hz. A period of 1600 frames lasts about 33.3 ms, so a delay of 40
    // ms, or 1920 frames, does not fit and is dropped.
    const DelayCase cases[] = {
        {"10 ms at 48000 Hz", 48000, 10000, 0.0f, 480},
        {"the buffer's rate counts, not the device's", 24000, 10000, 0.0f, 240},
        {"a source not at its start begins at once", 48000, 10000, 10.0f, 0},
        {"played before the last mix", 48000, -10000, 0.0f, 0},
        {"a delay of a whole period or more", 48000, 40000, 0.0f, 0},
    };
    AL_SetClock(MixerTest_Now, nullptr);
    const std::vector<float> samples(4000, 0.5f);
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(c.rule);
        // A mix before each play sets the last mix time that the delay is measured from.
        Period(1600);
        ASSERT_EQ(g_ALuLastMixTime.load(), MixerTest_Now());
        const uint32_t source = FlatSource(NewBuffer(AL_FORMAT_MONO_FLOAT32, samples, c.bufferFrequency));
        alSourcef(source, AL_SAMPLE_OFFSET, c.sampleOffset);
        g_AudioTickTime = MixerTest_Now() + c.playedAfterMix;
        alSourcePlay(source);
        const std::vector<float> out = Period(1600);
        // Without this check, firstFrame - 1 would wrap round for the cases that start at frame 0.
        if (c.firstFrame > 0) {
            EXPECT_EQ(out[(c.firstFrame - 1) * 2], 0.0f);
        }
        EXPECT_FLOAT_EQ(out[c.firstFrame * 2], 0.5f);
        // Only the frames after the wait move the source. For the 24000 Hz buffer that is (1600 -
        // 240) * 24000 / 48000 = 680 source frames.
        const int32_t moved = (1600 - int32_t(c.firstFrame)) * c.bufferFrequency / 48000;
        EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), int32_t(c.sampleOffset) + moved);
        // 4000 samples outlast the period, so the source has to be stopped or it would sound in
        // the next case.
        alSourceStop(source);
    }
}

TEST_F(MixerTest, AStartLateByMonthsAtAHighRateBeginsAtOnce)
{
    AL_SetClock(MixerTest_Now, nullptr);
    const std::vector<float> samples(4000, 0.5f);
    Period(1600);
    // 10^13 microseconds times 10^6 frames a second leaves 64 bits.
    const uint32_t source = FlatSource(NewBuffer(AL_FORMAT_MONO_FLOAT32, samples, 1000000));
    // The product, 10^19, is past the signed 64-bit limit of about 9.2 x 10^18; wrapped, it could
    // pass for a short wait. Only frame 0 is checked below, since at this rate the 4000 samples
    // last just 192 output frames.
    g_AudioTickTime = MixerTest_Now() + 10000000000000;
    alSourcePlay(source);
    const std::vector<float> out = Period(1600);
    EXPECT_FLOAT_EQ(out[0], 0.5f) << "a wait past a period starts the source in this one";
}

// Times read on a test's clock are no times on the engine's: a source played
// right after the switch starts at the top of the period.
TEST_F(MixerTest, AClockSwitchForgetsTheTimesReadOnTheOldClock)
{
    AL_SetClock(MixerTest_Now, nullptr);
    const std::vector<float> samples(4000, 0.5f);
    Period(1600);
    // This puts the tick 10 ms after the last mix. If the switch below kept both times, the source
    // would wait 480 frames.
    g_AudioTickTime = MixerTest_Now() + 10000;
    AL_SetClock(nullptr, nullptr);
    alSourcePlay(FlatSource(NewBuffer(AL_FORMAT_MONO_FLOAT32, samples)));
    EXPECT_FLOAT_EQ(Period(1600)[0], 0.5f);
}

TEST_F(MixerTest, ABufferWithoutAReaderIsSilentYetPlaysToItsEnd)
{
    TestConsole console{g_pErrorConsole};
    // 3200 frames are exactly two periods of 1600, so the source must still play after the first
    // and be stopped after the second.
    const std::vector<double> samples(3200, 0.5);
    const uint32_t source = FlatSource(NewBuffer(AL_FORMAT_MONO_DOUBLE_EXT, samples));
    alSourcePlay(source);
    const std::vector<float> first = Period(1600);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), int32_t(AL_PLAYING));
    Period(1600);
    // The line is printed once for each period mixed, so two periods give two.
    EXPECT_EQ(console.Count("no mixing function for 1 source channels 8 source bytes\n"), 2);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), int32_t(AL_STOPPED));
    for (float sample : first)
        ASSERT_EQ(sample, 0.0f);
}

TEST_F(MixerTest, ChangingGainsRampTheFirstChannelAndStartTheSecondAtTheNewGain)
{
    MakeDevice(AL_FORMAT_MONO_FLOAT32);
    const std::vector<float> samples(1000, 0.5f);
    const uint32_t source = FlatSource(NewBuffer(AL_FORMAT_STEREO_FLOAT32, samples));
    alSourcePlay(source);
    // This period settles the gains that the later ramp starts from: each side goes into the mono
    // output at 0.5, so 0.5 x 0.5 twice makes 0.5.
    std::vector<float> out = Period(100);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[99], 0.5f);

    alSourcef(source, AL_GAIN, 0.5f);
    // The left gain falls by 0.25 over 100 frames, or 0.0025 a frame. Frame 0 is 0.25 + 0.125 =
    // 0.375 and frame 50 is 0.1875 + 0.125 = 0.3125.
    out = Period(100);
    // Left: 0.5 x (0.5 ramping to 0.25); right: 0.5 x 0.25 throughout.
    for (int n : {0, 50, 99})
        EXPECT_NEAR(out[size_t(n)], 0.5f * (0.5f - 0.0025f * float(n)) + 0.125f, 1e-6f) << n;
    // The ramp lasts one period only; from here both sides stay at 0.25, giving 0.125 + 0.125.
    out = Period(100);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
}

TEST_F(MixerTest, OnlySourcesWhoseMaskMeetsTheDevicesAreMixed)
{
    const std::vector<float> samples(1000, 0.5f);
    device.mask = 2;
    const uint32_t hidden = FlatSource(NewBuffer(AL_FORMAT_MONO_FLOAT32, samples));
    alSourcePlay(hidden);
    EXPECT_EQ(Period(10)[0], 0.0f);
    // Mask 3 shares bit 2 with the device. The source is played again after the change, and is
    // then heard.
    alPlayMask(3);
    alSourcePlay(hidden);
    EXPECT_FLOAT_EQ(Period(10)[0], 0.5f);
}

struct FarPositionCase {
    const char* rule;
    bool looping;
    float pitch;
    float sampleOffset;
    // The state expected after one period of 64 frames.
    uint32_t state;
};

TEST_F(MixerTest, PositionsFarPastTheEndWrapOrStopWithoutReadingOutside)
{
    const FarPositionCase cases[] = {
        {"a looping source set past its end", true, 1.0f, 1e9f, AL_PLAYING},
        {"a source set past its end", false, 1.0f, 1e9f, AL_STOPPED},
        {"a tiny loop at a huge pitch", true, 5000.0f, 0.0f, AL_PLAYING},
    };
    // Three samples make any missed wrap obvious: 64 output frames at pitch 5000 ask for 320000
    // source frames, over a hundred thousand times round the loop.
    const std::vector<float> samples = {0.25f, 0.5f, 0.75f};
    for (const FarPositionCase& c : cases) {
        SCOPED_TRACE(c.rule);
        const uint32_t source = FlatSource(NewBuffer(AL_FORMAT_MONO_FLOAT32, samples));
        alSourcei(source, AL_LOOPING, c.looping ? 1 : 0);
        alSourcef(source, AL_PITCH, c.pitch);
        alSourcef(source, AL_SAMPLE_OFFSET, c.sampleOffset);
        alSourcePlay(source);
        Period(64);
        EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), int32_t(c.state));
        // Holds for the stopped source too: its offset must not stay at the far position it was
        // given.
        EXPECT_LT(SourceInt(source, AL_SAMPLE_OFFSET), 3);
        alSourceStop(source);
    }
}

TEST_F(MixerTest, AQueuedBufferOfAnotherFormatIsReadOnlyOnceItIsCurrent)
{
    const std::vector<int16_t> mono(100, 16384);
    // 200 values are 100 stereo frames, so both buffers are equally long.
    const std::vector<int16_t> stereo(200, 8192);
    const uint32_t buffers[2] = {NewBuffer(AL_FORMAT_MONO16, mono), NewBuffer(AL_FORMAT_STEREO16, stereo)};
    const uint32_t source = NewSource();
    alSourcei(source, AL_SOURCE_FLAT, 1);
    alSourceQueueBuffers(source, 2, buffers);
    alSourcePlay(source);
    std::vector<float> out = Period(150);
    EXPECT_FLOAT_EQ(out[98 * 2], 0.5f);
    // The period crosses into the stereo buffer at frame 100. The rest of it is silent, yet the
    // position still moves on, so the next period starts at frame 50 of the stereo buffer.
    EXPECT_EQ(out[120 * 2], 0.0f);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), 1);
    out = Period(10);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
}

TEST_F(MixerTest, AnEmptyLoopingBufferStops)
{
    TestConsole console{g_pErrorConsole};
    uint32_t empty = 0;
    // The buffer is generated but given no data, hence the 0 channels and 0 bytes in the message.
    // A loop of no length has nothing to wrap to, so the source must stop despite AL_LOOPING.
    alGenBuffers(1, &empty);
    const uint32_t source = FlatSource(empty);
    alSourcei(source, AL_LOOPING, 1);
    alSourcePlay(source);
    Period(16);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), int32_t(AL_STOPPED));
    EXPECT_EQ(console.Count("no mixing function for 0 source channels 0 source bytes\n"), 1);
}

// A position or distance that is not a number, or beyond a float, gives no
// step of zero and no sample that is not a number: the source plays on to its
// end, silent where it can be heard nowhere.
TEST_F(MixerTest, NonFinitePositionsAndDistancesStillPlayToTheEnd)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float position[3];
        float velocity[3];
        float reference;
        bool heard;
    };
    // 3e38 on two axes is a distance of about 4.2e38, past the largest float of about 3.4e38,
    // while 1e30 still fits; that separates the silent far source from the audible one. A bad
    // velocity or reference distance alone must not silence a source.
    const Case cases[] = {
        {"position not a number", {kNaN, 0, 0}, {0, 0, 0}, 1.0f, false},
        {"position at infinity", {kInfinity, 0, 0}, {0, 0, 0}, 1.0f, false},
        {"position past a float's squares", {3e38f, 3e38f, 0}, {0, 0, 0}, 1.0f, false},
        {"far but finite", {1e30f, 0, 0}, {0, 0, 0}, 1.0f, true},
        {"velocity not a number", {3, 0, 0}, {kNaN, 0, 0}, 1.0f, true},
        {"reference distance not a number", {3, 0, 0}, {0, 0, 0}, kNaN, true},
    };
    const std::vector<float> samples(100, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t source = NewSource();
        alSourcei(source, AL_BUFFER, NewBuffer(AL_FORMAT_MONO_FLOAT32, samples));
        // With no distance model, distance does not lower the gain, so even the source at 1e30 is
        // expected to be heard.
        alSourcei(source, AL_SOURCE_DISTANCE_MODEL, AL_NONE);
        alSource3f(source, AL_POSITION, c.position[0], c.position[1], c.position[2]);
        alSource3f(source, AL_VELOCITY, c.velocity[0], c.velocity[1], c.velocity[2]);
        alSourcef(source, AL_REFERENCE_DISTANCE, c.reference);
        alSourcePlay(source);
        // 150 frames run past the 100 in the buffer. A step of zero would leave the source
        // playing, which the state check catches.
        const std::vector<float> out = Period(150);
        EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), int32_t(AL_STOPPED));
        float loudest = 0.0f;
        for (const float sample : out) {
            // Checked before the maximum is taken, as std::max(loudest, NaN) returns loudest and
            // would hide the bad sample.
            ASSERT_TRUE(std::isfinite(sample));
            loudest = std::max(loudest, std::fabs(sample));
        }
        EXPECT_LE(loudest, 0.5f);
        EXPECT_EQ(loudest > 0.0f, c.heard) << loudest;
        alDeleteSources(1, &source);
    }
}

// Needs no device or context: the gain follows from the source channel count, the output count,
// the source channel and the output channel, in that order.
TEST(MixerChannelMapTest, StereoSpreadsByTheOutputChannelCount)
{
    struct MapCase {
        int32_t outputs;
        float left[8];
        float right[8];
    };
    // With 6 or 8 outputs, outputs 2 and 3 take half of each side and the others alternate left
    // and right. Mono gets half of both, and a count without a map, such as 5, gets nothing.
    const MapCase cases[] = {
        {1, {0.5f}, {0.5f}},
        {2, {1, 0}, {0, 1}},
        {4, {1, 0, 1, 0}, {0, 1, 0, 1}},
        {6, {1, 0, 0.5f, 0.5f, 1, 0}, {0, 1, 0.5f, 0.5f, 0, 1}},
        {8, {1, 0, 0.5f, 0.5f, 1, 0, 1, 0}, {0, 1, 0.5f, 0.5f, 0, 1, 0, 1}},
        {5, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    };
    for (const MapCase& c : cases) {
        for (int32_t k = 0; k < c.outputs; ++k) {
            EXPECT_EQ(ALu_ChannelMapGain(2, c.outputs, 0, k), c.left[k]) << c.outputs << " " << k;
            EXPECT_EQ(ALu_ChannelMapGain(2, c.outputs, 1, k), c.right[k]) << c.outputs << " " << k;
            // A mono source goes to every output at full gain, even for 5 outputs, where stereo
            // has no map.
            EXPECT_EQ(ALu_ChannelMapGain(1, c.outputs, 0, k), 1.0f);
        }
    }
    // Four source channels have no map either, not even onto four outputs.
    EXPECT_EQ(ALu_ChannelMapGain(4, 4, 0, 0), 0.0f);
}

}  // namespace
