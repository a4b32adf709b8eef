// One animation posed at a time: the sample's timelines against values worked
// out by hand, between keys, on keys, past the last key and wrapped by a loop.
#include <string>
#include <vector>

#include "Files/Animation/Animation.h"
#include "Files/Animation/Slot.h"
#include "tests/animation/AnimationTestSupport.h"

namespace animationtest {
namespace {

// Expected values for one row, in the terms the assertions read them: rotations and positions
// after the bones' parents are applied, colours straight from the slots.
struct TimelinePose {
    float bodyRotation;  // world
    float armX, armY, armRotation, armScaleX;  // world
    SkeletonColour armColour;
    SkeletonColour torsoDark;
};

// The name only labels failures. With loop set, time is taken modulo the animation's length: walk
// lasts 1.2 s, so 1.45 s poses it as 0.25 s does and can share that row's pose.
struct TimelineCase {
    const char* name;
    const char* animation;
    float time;
    bool loop;
    TimelinePose pose;
};

// walk: body turns 0, 45, 30 at 0, 1 and 1.2 s; the arm moves by (2, 1) over
// 0.5 s and its x scale grows to 1.5 at 1 s, its colour to (0.5, 1, 1, 0.25);
// the torso's dark colour goes from (0.1, 0, 0) to (0.5, 0.4, 0) at 1 s.
// idle: body turns 10 over 2 s. Setup: body at 90, the arm at (30, 0) along
// it, x scale 2.
constexpr SkeletonColour kWhite = {1, 1, 1, 1};
constexpr SkeletonColour kArmLast = {0.5f, 1, 1, 0.25f};
constexpr SkeletonColour kDarkLast = {0.5f, 0.4f, 0, 1};
// At 0.25 s the body is at 90 + 45 * 0.25 = 101.25 degrees. The arm's local place is (30 + 1, 0 +
// 0.5), which that rotation and the body's position (10, 20) carry to (3.46, 50.31). Its scale is
// 2 * 1.125 = 2.25, since scale keys multiply the setup value where rotation and translation keys
// add to it.
constexpr TimelinePose kWalkPoseAtAQuarter = {
    101.25f, 3.46181f, 50.3068f, 11.25f, 2.25f, {0.875f, 1, 1, 0.8125f}, {0.2f, 0.1f, 0, 1}};
constexpr TimelinePose kWalkPoseAtAHalf = {
    112.5f, -3.16975f, 49.18146f, 22.5f, 2.5f, {0.75f, 1, 1, 0.625f}, {0.3f, 0.2f, 0, 1}};
// Past 1.2 s without a loop the last keys hold, giving 90 + 30 = 120 degrees. At -0.5 s the
// torso's dark colour is the first key's (0.1, 0, 0), not the (0.25, 0.5, 0.75) that the idle row
// finds when no key touches it.
const TimelineCase kTimelinePoses[] = {
    {"between two keys", "walk", 0.25f, false, kWalkPoseAtAQuarter},
    {"on a key", "walk", 0.5f, false, kWalkPoseAtAHalf},
    {"on the last colour key", "walk", 1.0f, false, {135, -13.33452f, 41.92031f, 45, 3, kArmLast, kDarkLast}},
    {"between the last two keys", "walk", 1.1f, false, {127.5f, -10.27372f, 44.77855f, 37.5f, 3, kArmLast, kDarkLast}},
    {"past the last key", "walk", 3.0f, false, {120, -6.86603f, 47.21281f, 30, 3, kArmLast, kDarkLast}},
    {"wrapped by the loop", "walk", 1.45f, true, kWalkPoseAtAQuarter},
    {"before the start, not looping", "walk", -0.5f, false, {90, 10, 50, 0, 2, kWhite, {0.1f, 0, 0, 1}}},
    {"another animation", "idle", 1.0f, false, {95, 7.38533f, 49.88584f, 5, 2, kWhite, {0.25f, 0.5f, 0.75f, 1}}},
};

// All failures in here report the same few lines, so the label tells which slot's colour was wrong
// and the caller's trace tells which row.
void ExpectColour(const SkeletonColour& colour, const SkeletonColour& expected, const char* what)
{
    EXPECT_NEAR(colour.r, expected.r, 1e-5) << what;
    EXPECT_NEAR(colour.g, expected.g, 1e-5) << what;
    EXPECT_NEAR(colour.b, expected.b, 1e-5) << what;
    EXPECT_NEAR(colour.a, expected.a, 1e-5) << what;
}

using Timelines = SampleSkeleton;

TEST_F(Timelines, APoseAtATimeGivesTheValuesWorkedOutByHand)
{
    const Bone* body = Skeleton_FindBone(skeleton, "body");
    const Bone* arm = Skeleton_FindBone(skeleton, "arm");
    for (const TimelineCase& c : kTimelinePoses) {
        SCOPED_TRACE(c.name);
        // Each row starts from the setup pose because an animation changes only what it has keys
        // for. Without the reset, the idle row would still see the dark colour left by the walk
        // row before it.
        Skeleton_SetToSetupPose(skeleton);
        Animation_Apply(SkeletonData_FindAnimation(data, c.animation), skeleton, c.time, c.loop, 1.0f);
        // Applying an animation sets the local values only. The world positions, rotations and
        // scales checked below are stale until this call has run.
        Skeleton_UpdateWorldTransform(skeleton);
        EXPECT_NEAR(Bone_GetWorldRotationX(body), c.pose.bodyRotation, 1e-3);
        EXPECT_NEAR(arm->worldX, c.pose.armX, 1e-3);
        EXPECT_NEAR(arm->worldY, c.pose.armY, 1e-3);
        EXPECT_NEAR(Bone_GetWorldRotationX(arm), c.pose.armRotation, 1e-3);
        EXPECT_NEAR(Bone_GetWorldScaleX(arm), c.pose.armScaleX, 1e-4);
        ExpectColour(Skeleton_FindSlot(skeleton, "arm")->colour, c.pose.armColour, "arm colour");
        ExpectColour(Skeleton_FindSlot(skeleton, "torso")->darkColour, c.pose.torsoDark, "torso dark colour");
    }
}

// Copies the slot names in their current draw order into strings, so that comparing two lists
// compares text and not pointers.
std::vector<std::string> DrawOrder(const Skeleton* skeleton)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < skeleton->slotCount; ++i)
        names.emplace_back(skeleton->drawOrder[i]->data->name);
    return names;
}

// Attachments and draw order cannot be blended, so their keys act as steps: a key takes effect
// exactly at its own time and stays until the next one.
TEST_F(Timelines, AttachmentAndDrawOrderKeysHoldUntilTheNextKey)
{
    const Animation* walk = SkeletonData_FindAnimation(data, "walk");
    const Slot* torso = Skeleton_FindSlot(skeleton, "torso");
    const std::vector<std::string> setup = {"clip", "torso", "arm", "hitbox"};
    const std::vector<std::string> reordered = {"hitbox", "arm", "torso", "clip"};
    struct Held {
        float time;
        bool torsoShown;
        std::vector<std::string> order;
    };
    // The times sit on and just before the keys: the order changes at 0.25 s and returns at 0.75
    // s, and the torso is hidden from 0.5 s. At 0.49 s it is still shown, and 2 s lies past the
    // end, where the last state holds.
    const Held held[] = {
        {0.1f, true, setup},      {0.25f, true, reordered}, {0.49f, true, reordered},
        {0.5f, false, reordered}, {0.75f, false, setup},    {2.0f, false, setup},
    };
    for (const Held& h : held) {
        SCOPED_TRACE(h.time);
        Skeleton_SetToSetupPose(skeleton);
        Animation_Apply(walk, skeleton, h.time, false, 1.0f);
        EXPECT_EQ(torso->attachment != nullptr, h.torsoShown);
        EXPECT_EQ(DrawOrder(skeleton), h.order);
    }
}

// The weight is the last argument of Animation_Apply. Values that can be blended move that
// fraction of the way from the current value to the animation's, while stepped keys switch at one
// half.
TEST_F(Timelines, AWeightMovesValuesPartWayAndTurnsTheShortWayRound)
{
    const Animation* walk = SkeletonData_FindAnimation(data, "walk");
    Bone* body = Skeleton_FindBone(skeleton, "body");
    const Bone* arm = Skeleton_FindBone(skeleton, "arm");
    const Slot* torso = Skeleton_FindSlot(skeleton, "torso");
    Animation_Apply(walk, skeleton, 0.6f, false, 0.25f);
    EXPECT_NE(torso->attachment, nullptr) << "below one half an attachment key is not shown";
    EXPECT_EQ(DrawOrder(skeleton).front(), "clip");

    Skeleton_SetToSetupPose(skeleton);
    Animation_Apply(walk, skeleton, 0.6f, false, 0.5f);
    EXPECT_NEAR(body->rotation, 103.5f, 1e-4) << "halfway from 90 to 117";
    // At 0.6 s the arm's keys give x 32, scale 2 * 1.3 = 2.6 and alpha 1 - 0.75 * 0.6 = 0.55.
    // Halfway from the setup values 30, 2 and 1 that makes 31, 2.3 and 0.775.
    EXPECT_NEAR(arm->x, 31.0f, 1e-5);
    EXPECT_NEAR(arm->scaleX, 2.3f, 1e-5);
    EXPECT_NEAR(Skeleton_FindSlot(skeleton, "arm")->colour.a, 0.775f, 1e-5);
    EXPECT_EQ(torso->attachment, nullptr) << "from one half the key is shown";
    EXPECT_EQ(DrawOrder(skeleton).front(), "hitbox");

    // From -170 to 135 the short way is 55 degrees down through -180.
    body->rotation = -170.0f;
    // There is no reset to the setup pose here, because the blend must start from the rotation
    // just written. Half of 55 is 27.5, and the result stays at -197.5 without being wrapped to
    // 162.5.
    Animation_Apply(walk, skeleton, 1.0f, false, 0.5f);
    EXPECT_NEAR(body->rotation, -197.5f, 1e-4);
}

}  // namespace
}  // namespace animationtest
