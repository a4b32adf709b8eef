// The sampled channels of real and colour tracks: points from keys, holds,
// stretches and curves, lookups in linear and step mode, the rebuild on a
// key change, colour packing and the integral of a channel.
#include <cmath>
#include <limits>

#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/TrackTag.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace {

using namespace lxdata;

// A keyframe with one real key per channel, channels from 0.
struct RealKeys {
    // Where the keyframe lies and whether it is stretched or disabled; shared by all its values.
    KeyframeDesc keyframe;
    // The index is the channel number: {3, 4} keys channel 0 with 3 and channel 1 with 4.
    std::vector<float> values;
};

CRealTrackKey* RealKey(int32_t channel, float value)
{
    auto* key = new CRealTrackKey();
    key->channel = channel;
    key->value = value;
    return key;
}

// Keys the channels in order and hands the map to the track's store. ASSERT_TRUE returns from this
// helper only, so a refused keyframe marks the test as failed but does not stop it.
void AddKeys(CSequenceRealTrack* track, const RealKeys& keys)
{
    auto* channels = new Keyframe<CRealTrackKey>::ChannelMap(1);
    for (size_t c = 0; c < keys.values.size(); ++c)
        channels->Insert(int32_t(c), RealKey(int32_t(c), keys.values[c]));
    const KeyframeDesc& k = keys.keyframe;
    ASSERT_TRUE(track->GetOwnStore()->AddKeyframe(k.frame, k.length, k.stretch, k.disabled, channels));
}

CSequenceRealTrack* RealTrack(int32_t interpolation, const std::vector<RealKeys>& keys)
{
    auto* track = new CSequenceRealTrack();
    // Makes the track reachable from the global object; otherwise a collection could free it while
    // a test still uses it.
    Keep(track);
    // 1 blends between points and 0 holds the earlier point's value, as the lookup cases show.
    track->interpolation = interpolation;
    for (const RealKeys& k : keys)
        AddKeys(track, k);
    return track;
}

// Reads the points the last lookup left on the track, so it means something only after one. The
// channel is checked against channelCount before pointCounts is indexed; a channel beyond it gives
// an empty list.
std::vector<std::pair<float, float>> PointsOf(const CSequenceParameterTrack* track, int32_t channel)
{
    std::vector<std::pair<float, float>> points;
    for (int32_t i = 0; channel < track->channelCount && i < track->pointCounts[channel]; ++i)
        points.emplace_back(track->points[channel][i].time, track->points[channel][i].value);
    return points;
}

struct LookupCase {
    const char* name;
    int32_t interpolation;
    std::vector<RealKeys> keys;
    float head;
    float value;
    // The whole sampled channel in order, including points a hold adds, compared exactly.
    std::vector<std::pair<float, float>> points;
};

class ChannelLookup : public SequenceTest, public ::testing::WithParamInterface<LookupCase> { };

TEST_P(ChannelLookup, SamplesTheKeysAndLooksUpTheHead)
{
    const LookupCase& c = GetParam();
    CSequenceRealTrack* track = RealTrack(c.interpolation, c.keys);
    TrackChannelValue value{};
    // Has to come before PointsOf, because the lookup is what samples the keys into points.
    ASSERT_TRUE(track->EvaluateChannel(0, c.head, 60, &value));
    EXPECT_FLOAT_EQ(value.real, c.value);
    EXPECT_EQ(PointsOf(track, 0), c.points);
}

// A keyframe of length 1 gives a single point at its frame, so the value starts to move at once.
const std::vector<RealKeys> kTwoShortKeys = {{{10, 1}, {5}}, {{20, 1}, {15}}};
// A longer keyframe gets a second point at its end, 10 + 5 = 15, and the tween to 7 starts only
// there.
const std::vector<RealKeys> kLongThenShort = {{{10, 5}, {3}}, {{30, 1}, {7}}};
const std::vector<std::pair<float, float>> kTwoShortPoints = {{10, 5}, {20, 15}};
const std::vector<std::pair<float, float>> kLongThenShortPoints = {{10, 3}, {15, 3}, {30, 7}};

// Between keys, head 15 lies halfway from 10 to 20, so 5 and 15 give 10; outside the keys the
// nearest value holds. After the hold, 22.5 is halfway from 15 to 30, so 3 and 7 give 5. A
// stretched key puts two points at frame 30, the old value and then the new, so head 29 still
// reads 2. A stretched last key is held to 61, one past the 60 passed to the lookup.
INSTANTIATE_TEST_SUITE_P(
    Keys, ChannelLookup,
    ::testing::Values(LookupCase{"LinearBetweenKeys", 1, kTwoShortKeys, 15, 10, kTwoShortPoints},
                      LookupCase{"BeforeTheFirstKey", 1, kTwoShortKeys, 5, 5, kTwoShortPoints},
                      LookupCase{"AfterTheLastKey", 1, kTwoShortKeys, 25, 15, kTwoShortPoints},
                      LookupCase{"StepsHoldTheEarlierKey", 0, kTwoShortKeys, 15, 5, kTwoShortPoints},
                      LookupCase{"ALongKeyHoldsToItsEnd", 1, kLongThenShort, 12, 3, kLongThenShortPoints},
                      LookupCase{"TheTweenFollowsTheHold", 1, kLongThenShort, 22.5f, 5, kLongThenShortPoints},
                      LookupCase{"AStretchedKeyHoldsToTheNext",
                                 1,
                                 {{{10, 1, true}, {2}}, {{30, 1}, {8}}},
                                 29,
                                 2,
                                 {{10, 2}, {30, 2}, {30, 8}}},
                      LookupCase{
                          "AStretchedLastKeyHoldsPastTheEnd", 1, {{{50, 1, true}, {2}}}, 55, 2, {{50, 2}, {61, 2}}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(SequenceTest, AChannelWithoutKeysHasNoValue)
{
    CSequenceRealTrack* track = RealTrack(1, {{{0, 10}, {4}}});
    float value = -1;
    EXPECT_FALSE(track->LookupChannel(1, 5, 60, &value)) << "a keyframe keyed only on channel 0";
    // A failed lookup leaves the output as it was.
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(track->LookupChannel(0, 5, 60, &value));
    EXPECT_EQ(value, 4);
    track->AddTag(new TagDisable());
    TrackChannelValue out{};
    // Disabling wins over the points already sampled, which the lookup just above could still use.
    EXPECT_FALSE(track->EvaluateChannel(0, 5, 60, &out));
    EXPECT_FALSE(RealTrack(1, {})->EvaluateChannel(0, 5, 60, &out));
}

TEST_F(SequenceTest, ARebuildFollowsAKeyChangeAndNothingElse)
{
    CSequenceRealTrack* track = RealTrack(1, kTwoShortKeys);
    float value = 0;
    ASSERT_TRUE(track->LookupChannel(0, 15, 60, &value));
    EXPECT_EQ(value, 10);
    CRealTrackKey* key = track->GetOwnStore()->keyframes[1]->GetFirstKeyData();
    key->value = 25;
    ASSERT_TRUE(track->LookupChannel(0, 15, 60, &value));
    // The points still come from 5 and 15, since the lookup does not compare key values.
    EXPECT_EQ(value, 10) << "an unmarked change is not seen";
    key->MarkChanged();
    ASSERT_TRUE(track->LookupChannel(0, 15, 60, &value));
    // Resampled from 5 and 25, whose midpoint is 15.
    EXPECT_EQ(value, 15);
}

std::vector<uint8_t> GameWithRamp()
{
    AnimCurveChannelDesc channel;
    // Curve x runs from 0 to 1 and is spread over the keyframe that uses it.
    channel.points = {{0, 0}, {1, 10}};
    GameDataFile file = GameWith();
    file.Add("ACRV", BuildAnimCurves({AnimCurveDesc{"ramp", {channel}}}));
    file.AddStringTable();
    return file.Build();
}

TEST_F(SequenceTest, AKeysCurveSpreadsOverItsKeyframeAndAMissingCurveIsLoggedAtEachRebuild)
{
    // Comes before any track is made, since Load empties the sequence tables and resets the loader
    // state.
    Load(GameWithRamp());
    consoles.debug.Clear();
    CSequenceRealTrack* track = RealTrack(1, {{{10, 4}, {0}}, {{20, 1}, {0}}});
    // Set without MarkChanged, which is enough here because nothing has been sampled yet. Index 0
    // is the only curve in the game, so 9 finds none.
    track->GetOwnStore()->keyframes[0]->GetFirstKeyData()->curve.index = 0;
    track->GetOwnStore()->keyframes[1]->GetFirstKeyData()->curve.index = 9;
    float value = 0;
    ASSERT_TRUE(track->LookupChannel(0, 12, 60, &value));
    // The keyframe covers 10 to 14, so head 12 is x 0.5 on the ramp, which gives 5.
    EXPECT_FLOAT_EQ(value, 5);
    EXPECT_EQ(PointsOf(track, 0).front(), (std::pair<float, float>{10, 0}));
    // The last point is the ramp's end at 10 + 4; the keyframe with the missing curve adds none.
    EXPECT_EQ(PointsOf(track, 0).back(), (std::pair<float, float>{14, 10}));
    EXPECT_EQ(consoles.debug.Text(), "Could not find anim curve.\n");

    ASSERT_TRUE(track->LookupChannel(1, 12, 60, &value));
    EXPECT_FLOAT_EQ(value, 5) << "without a key of its own, channel 1 takes the first key's curve";

    CSequenceRealTrack* missing = RealTrack(1, {{{10, 4}, {0}}});
    missing->GetOwnStore()->keyframes[0]->GetFirstKeyData()->curve.index = 9;
    consoles.debug.Clear();
    EXPECT_FALSE(missing->LookupChannel(0, 12, 60, &value));
    EXPECT_FALSE(missing->LookupChannel(0, 12, 60, &value));
    EXPECT_EQ(consoles.debug.Writes(), (std::vector<std::string>(2, "Could not find anim curve.\n")))
        << "a channel without points is rebuilt at every lookup";
}

TEST_F(SequenceTest, ColourComponentsPackAlphaHighAndRedLow)
{
    // 0.5 x 255 is 127.5, cut down to 0x7F in the low byte rather than rounded up to 0x80. The
    // negative and the NaN component each land on an end of the byte range.
    EXPECT_EQ(TrackColour_Pack(1.0f, 0.5f, -0.2f, std::numeric_limits<float>::quiet_NaN()), 0xFF00FF7Fu);
    auto* track = new CSequenceColorTrack();
    Keep(track);
    auto* channels = new Keyframe<CColorTrackKey>::ChannelMap(1);
    auto* key = new CColorTrackKey();
    key->channel = 0;
    key->colour = 0x00FF00FFu;  // transparent magenta
    channels->Insert(0, key);
    track->GetOwnStore()->AddKeyframe(0, 10, false, false, channels);
    TrackChannelValue value{};
    // Evaluating gives the whole packed colour even for channel 2, while LookupChannel below gives
    // single components as 0 to 1: channel 0 is alpha and channel 1 is red.
    ASSERT_TRUE(track->EvaluateChannel(2, 5, 60, &value));
    EXPECT_EQ(value.colour, 0x00FF00FFu);
    float alpha = -1;
    float red = -1;
    ASSERT_TRUE(track->LookupChannel(0, 5, 60, &alpha));
    ASSERT_TRUE(track->LookupChannel(1, 5, 60, &red));
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(red, 1);
}

TEST_F(SequenceTest, IntegratingAChannelGivesTheFramesItAdvances)
{
    CSequenceRealTrack* constant = RealTrack(1, {{{0, 1}, {0.5f}}});
    CSequenceRealTrack* falling = RealTrack(1, {{{0, 1}, {1}}, {{10, 1}, {0}}});
    CSequenceRealTrack* stepping = RealTrack(0, {{{0, 1}, {1}}, {{10, 1}, {0}}});
    float frames = -1;
    // Integrating reads points that are already there and never samples, so the loop below looks
    // each track up once first.
    EXPECT_FALSE(IntegrateChannel(constant, 0, 10, 30, &frames)) << "nothing sampled yet";
    float value = 0;
    for (CSequenceRealTrack* track : {constant, falling, stepping})
        ASSERT_TRUE(track->LookupChannel(0, 0, 60, &value));
    ASSERT_TRUE(IntegrateChannel(constant, 0, 10, 30, &frames));
    // From frame 10 to 30 at a constant 0.5: 20 x 0.5 = 10.
    EXPECT_FLOAT_EQ(frames, 10);
    ASSERT_TRUE(IntegrateChannel(falling, 0, 0, 10, &frames));
    // The value falls from 1 to 0 over 10 frames, a triangle of 10 x 1 / 2 = 5.
    EXPECT_FLOAT_EQ(frames, 5);
    ASSERT_TRUE(IntegrateChannel(falling, 0, 5, 20, &frames));
    // From 5 to 10 the value falls from 0.5 to 0, so 5 x 0.5 / 2 = 1.25; the last value, 0, adds
    // nothing up to 20.
    EXPECT_FLOAT_EQ(frames, 1.25f) << "half a segment, then nothing after the last point";
    ASSERT_TRUE(IntegrateChannel(stepping, 0, -5, 10, &frames));
    // 5 frames before the first point at its value 1, then 10 frames held at 1.
    EXPECT_FLOAT_EQ(frames, 15) << "before the first point, then the held value";
    // The range ends before it starts, and gives 0.
    ASSERT_TRUE(IntegrateChannel(falling, 0, 30, 10, &frames));
    EXPECT_EQ(frames, 0);
}

}  // namespace
