// Spatialisation: the panning index and table, distance models, the cone,
// flat sources, doppler and the speaker-layout hook.
#include <cmath>
#include <cstdint>

#include "AudioTestSupport.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"

namespace {

// Runs the gain calculation directly on a source's record, so a test sets properties through the
// AL calls and reads speaker gains and pitch factor without mixing a sound.
class SpatialTest : public AudioContextTest {
protected:
    // The gains of a source at (x, y, z) with the given model settings.
    ALuGains Gains(uint32_t source)
    {
        // The record belongs to the context, so the lock covers both the lookup and the
        // calculation. The result is returned by value and can be used after the lock is gone.
        ALContextLock locked;
        ALuGains gains{};
        const VXALSource* record = AL_FindSource(locked.Context(), source);
        ALu_CalcSourceGains(record, locked.Context(), &device, record->gain, &gains, true);
        return gains;
    }
};

TEST(PanningIndexTest, TheFourDirectionsLandOnTheQuarterRows)
{
    struct IndexCase {
        float re;
        float im;
        int32_t row;
    };
    // re points ahead and im to the right, and a full turn has 512 rows. A quarter turn is
    // therefore 128 rows, the diagonal (1, 1) is 64 and (1, -1) is 448. A vector without
    // direction, (0, 0), falls on row 0.
    const IndexCase cases[] = {{1, 0, 0}, {0, 1, 128}, {-1, 0, 256}, {0, -1, 384}, {1, 1, 64}, {0, 0, 0}, {1, -1, 448}};
    for (const IndexCase& c : cases)
        EXPECT_EQ(ALu_PanningIndex(c.re, c.im), c.row) << c.re << ", " << c.im;
}

TEST_F(SpatialTest, ASourceStraightAheadIsEqualOnBothSpeakers)
{
    const uint32_t source = NewSource();
    // The default listener looks along negative z, so this is 3 units straight ahead.
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, -3.0f);
    // Without a distance model the 3 units cost nothing, and the result is panning times the
    // source's gain.
    alSourcei(source, AL_SOURCE_DISTANCE_MODEL, AL_NONE);
    alSourcef(source, AL_GAIN, 0.8f);
    const ALuGains gains = Gains(source);
    // Panning keeps the power constant: the centre gives each speaker 1/sqrt(2), since the two
    // squares add up to 1. Fully to the right, the whole 0.8 goes to one speaker.
    EXPECT_NEAR(gains.gains[0], 0.70710678f * 0.8f, 1e-5f);
    EXPECT_NEAR(gains.gains[1], 0.70710678f * 0.8f, 1e-5f);
    EXPECT_FLOAT_EQ(gains.pitchFactor, 1.0f);

    alSource3f(source, AL_POSITION, 3.0f, 0.0f, 0.0f);
    const ALuGains right = Gains(source);
    EXPECT_NEAR(right.gains[0], 0.0f, 1e-6f);
    EXPECT_NEAR(right.gains[1], 0.8f, 1e-6f);
}

TEST_F(SpatialTest, ASourceAtTheListenerGetsEqualAmbientGains)
{
    const uint32_t source = NewSource();
    // The source keeps its default position at the origin, where the listener is too, so there is
    // no direction to pan by. With a reference distance of 0 as well, a plain inverse formula
    // would divide 0 by 0; the gains must still be finite and equal.
    alSourcef(source, AL_REFERENCE_DISTANCE, 0.0f);
    const ALuGains gains = Gains(source);
    EXPECT_FLOAT_EQ(gains.gains[0], 1.0f / std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(gains.gains[1], 1.0f / std::sqrt(2.0f));
}

// The middle fields are set on the source, rule labels a failing row, and attenuation is the gain
// expected from them.
struct ModelCase {
    const char* rule;
    uint32_t model;
    float reference;
    float maxDistance;
    float rolloff;
    float distance;
    float attenuation;
};

TEST_F(SpatialTest, EachSourceAttenuatesByItsOwnModel)
{
    // Worked rows: inverse is 1 / (1 + 1 * (4 - 1)) = 0.25, and clamping the distance to 2 first
    // gives 0.5. Linear is 1 - (3 - 1) / (5 - 1) = 0.5, and exponent is 2 to the power -2 = 0.25.
    // The fade half way is the inverse 1/5 = 0.2 times (9 - 5) / (9 - 1) = 0.5 raised to 5/9, a
    // factor that reaches 0 at the max distance.
    const ModelCase cases[] = {
        {"clamped inverse with reference above max distance", AL_INVERSE_DISTANCE_CLAMPED, 10, 5, 1, 20, 1.0f},
        {"inverse", AL_INVERSE_DISTANCE, 1, 100, 1, 4, 0.25f},
        {"clamped inverse clamps at max distance", AL_INVERSE_DISTANCE_CLAMPED, 1, 2, 1, 4, 0.5f},
        {"linear", AL_LINEAR_DISTANCE, 1, 5, 1, 3, 0.5f},
        {"exponent", AL_EXPONENT_DISTANCE, 1, 100, 2, 2, 0.25f},
        {"inverse fade reaches 0 at max distance", AL_INVERSE_DISTANCE_CLAMPED_FADE, 1, 10, 1, 10, 0.0f},
        {"inverse fade beyond max distance", AL_INVERSE_DISTANCE_CLAMPED_FADE, 1, 10, 1, 50, 0.0f},
        {"exponent fade reaches 0 at max distance", AL_EXPONENT_DISTANCE_CLAMPED_FADE, 1, 10, 1, 10, 0.0f},
        {"inverse fade half way", AL_INVERSE_DISTANCE_CLAMPED_FADE, 1, 9, 1, 5, float(std::pow(0.5, 5.0 / 9.0) * 0.2)},
        {"no model", AL_NONE, 1, 10, 1, 5, 1.0f},
        {"a value that is no model", 0x1234, 1, 10, 1, 5, 1.0f},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.rule);
        const uint32_t source = NewSource();
        // A flat source is not panned, so the first speaker's gain is the bare attenuation.
        alSourcei(source, AL_SOURCE_FLAT, 1);
        alSourcei(source, AL_SOURCE_DISTANCE_MODEL, c.model);
        alSourcef(source, AL_REFERENCE_DISTANCE, c.reference);
        alSourcef(source, AL_MAX_DISTANCE, c.maxDistance);
        alSourcef(source, AL_ROLLOFF_FACTOR, c.rolloff);
        alSource3f(source, AL_POSITION, 0.0f, c.distance, 0.0f);
        EXPECT_NEAR(Gains(source).gains[0], c.attenuation, 1e-6f);
    }
}

TEST_F(SpatialTest, AFlatSourceHasOneGainEverywhereAndNoDoppler)
{
    MakeDevice(AL_FORMAT_51CHN16);
    const uint32_t source = NewSource();
    alSourcei(source, AL_SOURCE_FLAT, 1);
    alSource3f(source, AL_POSITION, 5.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, -50.0f, 0.0f, 0.0f);
    alSourcei(source, AL_SOURCE_DISTANCE_MODEL, AL_NONE);
    alListenerf(AL_GAIN, 0.5f);
    const ALuGains gains = Gains(source);
    // The six outputs of 5.1 get the listener's gain of 0.5 unpanned, and the slot after them
    // stays 0.
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(gains.gains[k], 0.5f) << k;
    EXPECT_EQ(gains.gains[6], 0.0f);
    EXPECT_FLOAT_EQ(gains.pitchFactor, 1.0f);

    alSourcei(source, AL_SOURCE_FLAT, 0);
    // No longer flat, the source is heard moving: it sits at x = 5 and approaches the listener at
    // 50, so the pitch rises to 343.3 / 293.3, about 1.17.
    EXPECT_NEAR(Gains(source).pitchFactor, 343.3f / (343.3f - 50.0f), 1e-5f);
}

TEST_F(SpatialTest, OutsideTheOuterConeTheOuterGainHolds)
{
    const uint32_t source = NewSource();
    alSourcei(source, AL_SOURCE_FLAT, 1);
    alSourcei(source, AL_SOURCE_DISTANCE_MODEL, AL_NONE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, -2.0f);
    // The source is ahead of the listener and points further away, 180 degrees off and well
    // outside the 90-degree outer cone. Turned round below, it points straight at the listener,
    // inside the inner cone, and has its full gain.
    alSource3f(source, AL_DIRECTION, 0.0f, 0.0f, -1.0f);
    alSourcef(source, AL_CONE_INNER_ANGLE, 30.0f);
    alSourcef(source, AL_CONE_OUTER_ANGLE, 90.0f);
    alSourcef(source, AL_CONE_OUTER_GAIN, 0.25f);
    EXPECT_FLOAT_EQ(Gains(source).gains[0], 0.25f);
    alSource3f(source, AL_DIRECTION, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(Gains(source).gains[0], 1.0f);
    // The minimum is applied after the cone, so the 0.25 from before is raised to 0.5.
    alSourcef(source, AL_MIN_GAIN, 0.5f);
    alSource3f(source, AL_DIRECTION, 0.0f, 0.0f, -1.0f);
    EXPECT_FLOAT_EQ(Gains(source).gains[0], 0.5f);
}

TEST_F(SpatialTest, OnAMonoDeviceEveryRowGivesTheFrontCentreOne)
{
    MakeDevice(AL_FORMAT_MONO16);
    EXPECT_EQ(device.outputChannels, 1);
    EXPECT_EQ(device.channelIds[0], kALChannelFrontCenter);
    // With a single speaker the direction must not matter, so every row is the same: 1 for the
    // front centre and 0 for the other channels.
    for (int32_t row = 0; row < kALPanningRows; ++row) {
        for (int32_t channel = 0; channel < kALChannelCount; ++channel)
            ASSERT_EQ(device.panningTable[row][channel], channel == kALChannelFrontCenter ? 1.0f : 0.0f) << row;
    }
}

TEST_F(SpatialTest, EachFormatSetsItsChannelsAndSpeakers)
{
    struct LayoutCase {
        uint32_t format;
        int32_t outputs;
        int32_t ids[8];
    };
    // ids lists the speaker behind each output in output order, which need not be the order of the
    // ids: the first output of quad is speaker 4, and speaker 0 comes second.
    const LayoutCase cases[] = {
        {AL_FORMAT_STEREO16, 2, {0, 1}},
        {AL_FORMAT_QUAD32, 4, {4, 0, 1, 5}},
        {AL_FORMAT_51CHN8, 6, {0, 1, 2, 3, 4, 5}},
        {AL_FORMAT_61CHN16, 6, {0, 1, 2, 3, 7, 8, 6}},
        {AL_FORMAT_71CHN32, 8, {0, 1, 2, 3, 7, 8, 4, 5}},
    };
    for (const LayoutCase& c : cases) {
        MakeDevice(c.format);
        EXPECT_EQ(device.outputChannels, c.outputs) << c.format;
        for (int32_t k = 0; k < c.outputs; ++k)
            EXPECT_EQ(device.channelIds[k], c.ids[k]) << c.format << " " << k;
    }
    // Row 128 is straight to the right: the front right speaker of 7.1 is at 30
    // degrees, the side right at 90.
    EXPECT_FLOAT_EQ(device.panningTable[128][kALChannelSideRight], 1.0f);
    // The direction matches the side speaker's angle exactly, so its neighbour has faded out
    // completely.
    EXPECT_NEAR(device.panningTable[128][kALChannelFrontRight], 0.0f, 1e-6f);
}

TEST(SpeakerLayoutTest, EntriesReplaceAnglesAndTheSpeakersSortByAngle)
{
    TestConsole console{g_pErrorConsole};
    const float pi = 3.1415927f;
    // Angles are in radians and pair up with channels by position, so sorting has to move both
    // arrays together.
    float angles[3] = {-pi / 2, 0.0f, pi / 2};
    int32_t channels[3] = {kALChannelFrontLeft, kALChannelFrontCenter, kALChannelFrontRight};
    // Long and short speaker names both work, and a bad entry is reported without ending the walk.
    // front-left moves to 120 degrees and fc to -10, while fr keeps its 90 because -200 is
    // refused. Sorted, that is -10, 90, 120: centre, right, left.
    ALu_ApplySpeakerLayout("layout", "front-left=120,up=3,fr=-200,fc=-10", angles, channels, 3);
    EXPECT_EQ(console.Text(), "Unknown speaker for layout: \"up=3\"\nInvalid angle for speaker \"fr\": -200\n");
    EXPECT_EQ(channels[0], kALChannelFrontCenter);
    EXPECT_EQ(channels[1], kALChannelFrontRight);
    EXPECT_EQ(channels[2], kALChannelFrontLeft);
    EXPECT_FLOAT_EQ(angles[0], -10.0f * pi / 180.0f);
    EXPECT_FLOAT_EQ(angles[2], 120.0f * pi / 180.0f);
    EXPECT_STREQ(AL_ConfigGetString("layout", ""), "");
}

}  // namespace
