// Animation states on the sample: tracks, entries and their mix durations,
// mixing between two animations and out to the setup pose, cleared tracks.
#include <string>
#include <vector>

#include "Files/Animation/Slot.h"
#include "tests/animation/AnimationTestSupport.h"

namespace animationtest {
namespace {

// Plays the sample's walk and idle animations through an animation state and compares the
// resulting pose with numbers worked out by hand. A test sets an animation on a track, moves and
// applies the state with Play, takes a snapshot with LocalPose::Of and hands it to ExpectPose.
// Expected poses are shared constants, copied and altered in the few fields that differ. The
// state, its mix table and the skeleton come from the base fixture and are made anew for each
// test, so track times and mixes never carry over.
class AnimationStates : public SampleAnimationState {
protected:
    // Updates by the seconds, then applies.
    void Play(float seconds)
    {
        // Update moves the track times and Apply writes the pose, so a step of zero or below still
        // poses the skeleton.
        AnimationState_Update(state, seconds);
        // A failed ASSERT returns only from Play; the calling test goes on to its own checks.
        ASSERT_TRUE(AnimationState_Apply(state, skeleton));
    }
};

// The local values that the tests compare.
struct LocalPose {
    float bodyRotation, armX, armY, armScaleX;
    SkeletonColour armColour, torsoDark;
    bool torsoShown;
    std::string firstDrawn;

    static LocalPose Of(const Skeleton* skeleton)
    {
        // The names must exist in the sample, because the results are used without a null check.
        const Bone* body = Skeleton_FindBone(skeleton, "body");
        const Bone* arm = Skeleton_FindBone(skeleton, "arm");
        const Slot* torso = Skeleton_FindSlot(skeleton, "torso");
        // The order must match the fields, as aggregate initialisation goes by position. Values
        // are copied, so a pose taken earlier stays as it was while the skeleton plays on.
        return {body->rotation,
                arm->x,
                arm->y,
                arm->scaleX,
                Skeleton_FindSlot(skeleton, "arm")->colour,
                torso->darkColour,
                torso->attachment != nullptr,
                skeleton->drawOrder[0]->data->name};
    }
};

// Rotation gets a wider tolerance than the rest: near 100 degrees neighbouring floats already lie
// about 0.000008 apart, and blending adds rounding. The arm's green and blue and the dark colour's
// alpha are not compared.
void ExpectPose(const LocalPose& pose, const LocalPose& expected)
{
    EXPECT_NEAR(pose.bodyRotation, expected.bodyRotation, 1e-4);
    EXPECT_NEAR(pose.armX, expected.armX, 1e-5);
    EXPECT_NEAR(pose.armY, expected.armY, 1e-5);
    EXPECT_NEAR(pose.armScaleX, expected.armScaleX, 1e-5);
    const float channels[][2] = {{pose.armColour.r, expected.armColour.r},
                                 {pose.armColour.a, expected.armColour.a},
                                 {pose.torsoDark.r, expected.torsoDark.r},
                                 {pose.torsoDark.g, expected.torsoDark.g},
                                 {pose.torsoDark.b, expected.torsoDark.b}};
    for (const auto& channel : channels)
        EXPECT_NEAR(channel[0], channel[1], 1e-5);
    EXPECT_EQ(pose.torsoShown, expected.torsoShown);
    EXPECT_EQ(pose.firstDrawn, expected.firstDrawn);
}

// The setup pose, and walk at 0.25 s and 0.5 s, from TimelineTest's values.
const LocalPose kSetupPose = {90, 30, 0, 2, {1, 1, 1, 1}, {0.25f, 0.5f, 0.75f, 1}, true, "clip"};
// Walk turns the body 45 degrees a second here, so 90 + 45 x 0.25 = 101.25. The arm's alpha falls
// by 0.75 a second: 1 - 0.1875 = 0.8125.
const LocalPose kWalkAtAQuarter = {101.25f, 31,      0.5f, 2.25f, {0.875f, 1, 1, 0.8125f}, {0.2f, 0.1f, 0, 1},
                                   true,    "hitbox"};
// The keyed values have gone twice as far as at 0.25 s, and the torso's attachment has been taken
// away in between.
const LocalPose kWalkAtAHalf = {112.5f, 32, 1, 2.5f, {0.75f, 1, 1, 0.625f}, {0.3f, 0.2f, 0, 1}, false, "hitbox"};

TEST_F(AnimationStates, AnAnimationSetWithoutMixIsPosedAsItsTimelinesSay)
{
    TrackEntry* entry = AnimationState_SetAnimation(state, 0, walk, false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->animation, walk);
    EXPECT_EQ(entry->trackIndex, 0);
    EXPECT_FALSE(entry->loop);
    EXPECT_EQ(entry->trackTime, 0.0f);
    // The track was empty before, so there is nothing to mix from.
    EXPECT_EQ(entry->mixDuration, 0.0f);
    Play(0.25f);
    EXPECT_FLOAT_EQ(entry->trackTime, 0.25f);
    ExpectPose(LocalPose::Of(skeleton), kWalkAtAQuarter);

    // Without a mix the animation replaces walk whole: what only walk keyed is back in setup.
    AnimationState_SetAnimation(state, 0, idle, true);
    // The new entry starts at time 0, so this is idle at 1 s. Idle turns the body 5 degrees a
    // second: 90 + 5 = 95.
    Play(1.0f);
    LocalPose idleAtOne = kSetupPose;
    idleAtOne.bodyRotation = 95;
    ExpectPose(LocalPose::Of(skeleton), idleAtOne);
}

TEST_F(AnimationStates, MixDurationsComeFromTheStateDataByPairOfAnimations)
{
    EXPECT_EQ(mixes->defaultMix, 0.0f);
    EXPECT_TRUE(AnimationStateData_SetMixByName(mixes, "walk", "idle", 0.2f));
    EXPECT_TRUE(AnimationStateData_SetMix(mixes, idle, walk, 0.4f));
    EXPECT_TRUE(AnimationStateData_SetMixByName(mixes, "walk", "idle", 0.3f)) << "a second time changes the first";
    // An unknown animation name is refused and adds no pair, so the count below is 2.
    EXPECT_FALSE(AnimationStateData_SetMixByName(mixes, "walk", "run", 1.0f));
    // Setting walk to idle again overwrote the pair in place, which is why it is still first. The
    // ASSERT also guards the indexing that follows.
    ASSERT_EQ(mixes->mixCount, 2);
    EXPECT_EQ(mixes->mixes[0].from, walk);
    EXPECT_EQ(mixes->mixes[0].to, idle);
    EXPECT_FLOAT_EQ(mixes->mixes[0].duration, 0.3f);
    EXPECT_EQ(mixes->mixes[1].from, idle);
    EXPECT_FLOAT_EQ(AnimationStateData_GetMix(mixes, idle, walk), 0.4f);
    // A pair that was never set falls back to the default, here walk to itself.
    mixes->defaultMix = 0.05f;
    EXPECT_FLOAT_EQ(AnimationStateData_GetMix(mixes, walk, walk), 0.05f);

    EXPECT_EQ(AnimationState_SetAnimation(state, 0, walk, true)->mixDuration, 0.0f) << "nothing to mix from";
    // The duration is looked up when the animation is set, from the pair of the track's current
    // animation and the new one. The calls therefore build on each other: walk to idle 0.3, idle
    // to walk 0.4, walk to walk the default 0.05.
    EXPECT_FLOAT_EQ(AnimationState_SetAnimation(state, 0, idle, true)->mixDuration, 0.3f);
    EXPECT_FLOAT_EQ(AnimationState_SetAnimation(state, 0, walk, true)->mixDuration, 0.4f);
    EXPECT_FLOAT_EQ(AnimationState_SetAnimation(state, 0, walk, true)->mixDuration, 0.05f);
}

TEST_F(AnimationStates, HalfwayThroughAMixThePoseIsTheBlendOfBoth)
{
    ASSERT_TRUE(AnimationStateData_SetMixByName(mixes, "walk", "idle", 0.2f));
    AnimationState_SetAnimation(state, 0, walk, false);
    Play(0.5f);
    // Walk is not dropped yet: the new entry holds it in mixingFrom, and its time runs on from 0.5
    // s during the mix.
    TrackEntry* entry = AnimationState_SetAnimation(state, 0, idle, false);
    EXPECT_EQ(entry->mixingFrom->animation, walk);
    // 0.1 s of a 0.2 s mix gives idle a weight of 0.5.
    Play(0.1f);
    // walk at 0.6 s and idle at 0.1 s, half each: body (117 + 90.5) / 2, the
    // arm's values halfway from setup to walk's, which idle leaves alone; the
    // attachment and draw order are idle's (setup) from half the mix on.
    ExpectPose(LocalPose::Of(skeleton),
               {103.75f, 31, 0.5f, 2.3f, {0.85f, 1, 1, 0.775f}, {0.295f, 0.37f, 0.375f, 1}, true, "clip"});
    ASSERT_NE(entry->mixingFrom, nullptr);

    // The mix time reaches the full 0.2 s, so idle counts alone, at 90 + 5 x 0.2 = 91 degrees.
    Play(0.1f);
    LocalPose idleAtPointTwo = kSetupPose;
    idleAtPointTwo.bodyRotation = 91;
    ExpectPose(LocalPose::Of(skeleton), idleAtPointTwo);
    EXPECT_EQ(entry->mixingFrom, nullptr) << "walk is dropped once the mix is done";
}

TEST_F(AnimationStates, AnInterruptedMixSharesItsWeightDownTheEntries)
{
    // One second each way lets the second change arrive while the first mix is only half done.
    ASSERT_TRUE(AnimationStateData_SetMix(mixes, walk, idle, 1.0f));
    ASSERT_TRUE(AnimationStateData_SetMix(mixes, idle, walk, 1.0f));
    AnimationState_SetAnimation(state, 0, walk, false);
    Play(0.4f);
    AnimationState_SetAnimation(state, 0, idle, false);
    Play(0.5f);
    TrackEntry* entry = AnimationState_SetAnimation(state, 0, walk, false);
    // All three entries move on. The newest mix stands at 0.25, the older one at 0.5 + 0.25 =
    // 0.75. The weights are 0.25, 0.75 x 0.75 = 0.5625 and 0.75 x 0.25 = 0.1875, which add up to 1
    // and give 101.25 degrees.
    Play(0.25f);
    // walk at 0.25 s a quarter; idle at 0.75 s three quarters of the rest;
    // the first walk, at 1.15 s (33.75), what is left.
    EXPECT_NEAR(Skeleton_FindBone(skeleton, "body")->rotation, 90 + 0.25f * 11.25f + 0.5625f * 3.75f + 0.1875f * 33.75f,
                1e-4);
    EXPECT_STREQ(skeleton->drawOrder[0]->data->name, "clip") << "idle's order: walk is not half mixed in";

    // A fourth entry keeps only the two before it.
    TrackEntry* last = AnimationState_SetAnimation(state, 0, idle, false);
    // The chain is now idle, walk, idle; the first walk has been let go.
    ASSERT_EQ(last->mixingFrom, entry);
    ASSERT_NE(entry->mixingFrom, nullptr);
    EXPECT_EQ(entry->mixingFrom->animation, idle);
    EXPECT_EQ(entry->mixingFrom->mixingFrom, nullptr);
}

TEST_F(AnimationStates, AnEmptyAnimationMixesTheTrackOutToTheSetupPose)
{
    AnimationState_SetAnimation(state, 0, walk, false);
    Play(0.5f);
    ExpectPose(LocalPose::Of(skeleton), kWalkAtAHalf);
    // The empty animation is an entry like the others, but its mix duration comes from the call
    // and not from the mix table.
    TrackEntry* empty = AnimationState_SetEmptyAnimation(state, 0, 0.2f);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->animation, AnimationState_EmptyAnimation());
    EXPECT_STREQ(empty->animation->name, "<empty>");
    Play(0.1f);
    EXPECT_NEAR(Skeleton_FindBone(skeleton, "body")->rotation, 103.5f, 1e-4) << "halfway from walk at 0.6 s to 90";
    Play(0.1f);
    ExpectPose(LocalPose::Of(skeleton), kSetupPose);

    // Without a mix the setup pose comes at the next apply.
    AnimationState_SetAnimation(state, 0, walk, false);
    Play(0.5f);
    AnimationState_SetEmptyAnimation(state, 0, 0.0f);
    // No time passes; this Play is there for its apply.
    Play(0.0f);
    ExpectPose(LocalPose::Of(skeleton), kSetupPose);
}

TEST_F(AnimationStates, ClearingATrackLeavesThePoseAsItWas)
{
    AnimationState_SetAnimation(state, 0, walk, true);
    Play(0.5f);
    AnimationState_ClearTrack(state, 0);
    EXPECT_EQ(AnimationState_GetCurrent(state, 0), nullptr);
    // The track keeps its place with no entry in it, so the count does not shrink.
    EXPECT_EQ(state->trackCount, 1);
    // Apply still reports success with nothing to play, and writes nothing to the skeleton.
    Play(0.3f);
    ExpectPose(LocalPose::Of(skeleton), kWalkAtAHalf);
}

TEST_F(AnimationStates, TracksGrowToTheIndexSetAndApplyInIndexOrder)
{
    // Setting index 2 first makes tracks 0 and 1 as empty places, which gives a count of 3.
    TrackEntry* entry = AnimationState_SetAnimation(state, 2, idle, true);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->trackIndex, 2);
    EXPECT_EQ(state->trackCount, 3);
    EXPECT_EQ(AnimationState_GetCurrent(state, 0), nullptr);
    EXPECT_EQ(AnimationState_GetCurrent(state, 1), nullptr);
    EXPECT_EQ(AnimationState_GetCurrent(state, 2), entry);
    EXPECT_EQ(AnimationState_GetCurrent(state, 3), nullptr);
    // A negative index, an index at the limit and a null animation each give null and leave the
    // track count alone.
    EXPECT_EQ(AnimationState_SetAnimation(state, -1, walk, true), nullptr);
    EXPECT_EQ(AnimationState_SetAnimation(state, kAnimationTrackLimit, walk, true), nullptr);
    EXPECT_EQ(AnimationState_SetAnimation(state, 0, nullptr, true), nullptr);
    EXPECT_EQ(state->trackCount, 3);

    // Track 2 (idle) keys the body over track 0 (walk); the arm stays walk's.
    AnimationState_SetAnimation(state, 0, walk, true);
    Play(1.0f);
    // Walk at 1 s agrees with walk at 0.5 s in the arm's position and the hidden torso. The others
    // have moved on, such as the arm's scale 2 + 1 = 3 and its alpha 1 - 0.75 = 0.25.
    LocalPose layered = kWalkAtAHalf;
    layered.bodyRotation = 95;
    layered.armScaleX = 3;
    layered.armColour = {0.5f, 1, 1, 0.25f};
    layered.torsoDark = {0.5f, 0.4f, 0, 1};
    layered.firstDrawn = "clip";
    ExpectPose(LocalPose::Of(skeleton), layered);
}

TEST_F(AnimationStates, NegativeUpdatesMoveTrackTimesBack)
{
    TrackEntry* entry = AnimationState_SetAnimation(state, 0, walk, false);
    Play(0.75f);
    Play(-0.25f);
    EXPECT_FLOAT_EQ(entry->trackTime, 0.5f);
    ExpectPose(LocalPose::Of(skeleton), kWalkAtAHalf);
    // The track time is not held at zero: 0.5 - 1 = -0.5. Before its start walk shows its first
    // values, which differ from setup only in the torso's dark colour.
    Play(-1.0f);
    EXPECT_FLOAT_EQ(entry->trackTime, -0.5f);
    LocalPose first = kSetupPose;
    first.torsoDark = {0.1f, 0, 0, 1};
    ExpectPose(LocalPose::Of(skeleton), first);
}

TEST_F(AnimationStates, AStateAppliesOnlyToSkeletonsOfItsData)
{
    lxdata::SkeletonDesc other;
    other.bones.resize(1);
    other.bones[0].name = "root";
    const std::string text = lxdata::SkeletonJsonText(other);
    SkeletonData* otherData = SkeletonJson_ReadData(json, text.data(), int32_t(text.size()));
    ASSERT_NE(otherData, nullptr);
    // This skeleton shares no data with the state, although the same reader made both.
    Skeleton* otherSkeleton = Skeleton_Create(otherData);
    AnimationState_SetAnimation(state, 0, walk, true);
    AnimationState_Update(state, 0.5f);
    // Called directly, because Play would apply to the fixture's skeleton and expects success.
    EXPECT_FALSE(AnimationState_Apply(state, otherSkeleton));
    EXPECT_FLOAT_EQ(Skeleton_GetRootBone(otherSkeleton)->rotation, 0.0f);
    // The skeleton goes before the data it was made from, as in the fixture's TearDown.
    Skeleton_Dispose(otherSkeleton);
    SkeletonData_Dispose(otherData);
}

}  // namespace
}  // namespace animationtest
