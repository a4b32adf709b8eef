// Setup-pose world transforms against values worked out by hand, with
// flips and the y-down switch, and points between world and bone space.
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "tests/animation/AnimationTestSupport.h"

namespace animationtest {
namespace {

// Poses the sample skeleton under different flips, offsets and y directions and compares each
// bone's world matrix with hand-worked numbers, then takes points through that matrix and back. A
// point maps to (a * px + b * py + x, c * px + d * py + y). Bone fields only change when
// Skeleton_UpdateWorldTransform runs, so each test sets its inputs, the global y-down switch among
// them, before calling it.
struct World {
    float a, b, c, d, x, y;
};

struct PoseCase {
    const char* name;
    float scaleX, scaleY;
    bool yDown;
    float x, y;
    World body, arm;
};

// body: 90 degrees at (10, 20) on the root; arm: -90 degrees, x scale 2, at
// (30, 0) along the body, which turns it back to lie along the x axis.
const PoseCase kPoses[] = {
    {"upright", 1, 1, false, 0, 0, {0, -1, 1, 0, 10, 20}, {2, 0, 0, 1, 10, 50}},
    {"moved", 1, 1, false, 100, 200, {0, -1, 1, 0, 110, 220}, {2, 0, 0, 1, 110, 250}},
    {"flipped in x", -1, 1, false, 0, 0, {0, 1, 1, 0, -10, 20}, {-2, 0, 0, 1, -10, 50}},
    {"y down", 1, 1, true, 0, 0, {0, -1, -1, 0, 10, -20}, {2, 0, 0, -1, 10, -50}},
    {"flipped in y and y down", 1, -1, true, 0, 0, {0, -1, 1, 0, 10, 20}, {2, 0, 0, 1, 10, 50}},
};

// Positions get the wider tolerance: near 250 neighbouring floats are about 1.5e-5 apart, so 1e-5
// would demand an exact match.
void ExpectWorld(const Bone* bone, const World& world, const char* what)
{
    EXPECT_NEAR(bone->a, world.a, 1e-5) << what;
    EXPECT_NEAR(bone->b, world.b, 1e-5) << what;
    EXPECT_NEAR(bone->c, world.c, 1e-5) << what;
    EXPECT_NEAR(bone->d, world.d, 1e-5) << what;
    EXPECT_NEAR(bone->worldX, world.x, 1e-4) << what;
    EXPECT_NEAR(bone->worldY, world.y, 1e-4) << what;
}

using Poses = SampleSkeleton;

// One skeleton serves every row, so each row sets all five inputs and nothing carries over from
// the row before. In the upright row the body's matrix takes the arm's (30, 0) to (0 * 30 + 10, 1
// * 30 + 20) = (10, 50).
TEST_F(Poses, TheSetupPoseGivesTheWorldTransformsWorkedOutByHand)
{
    for (const PoseCase& pose : kPoses) {
        SCOPED_TRACE(pose.name);
        skeleton->scaleX = pose.scaleX;
        skeleton->scaleY = pose.scaleY;
        skeleton->x = pose.x;
        skeleton->y = pose.y;
        // Has to precede the update: y down negates c, d and the world y, which is why it cancels
        // a flip in y.
        Bone_SetYDown(pose.yDown);
        Skeleton_UpdateWorldTransform(skeleton);
        ExpectWorld(Skeleton_FindBone(skeleton, "body"), pose.body, "body");
        ExpectWorld(Skeleton_FindBone(skeleton, "arm"), pose.arm, "arm");
    }
}

// The arm's x axis is the column (2, 0), angle 0 and length 2; its y axis is (0, 1), angle 90 and
// length 1.
TEST_F(Poses, WorldRotationAndScaleAreReadPerAxis)
{
    Skeleton_UpdateWorldTransform(skeleton);
    const Bone* arm = Skeleton_FindBone(skeleton, "arm");
    // Relative to the body, whose 90 degrees cancel it in the world rotation below.
    EXPECT_FLOAT_EQ(arm->appliedRotation, -90.0f);
    EXPECT_NEAR(Bone_GetWorldRotationX(arm), 0.0f, 1e-4);
    EXPECT_NEAR(Bone_GetWorldRotationY(arm), 90.0f, 1e-4);
    EXPECT_NEAR(Bone_GetWorldScaleX(arm), 2.0f, 1e-5);
    EXPECT_NEAR(Bone_GetWorldScaleY(arm), 1.0f, 1e-5);
    EXPECT_NEAR(Bone_GetWorldRotationX(Skeleton_FindBone(skeleton, "body")), 90.0f, 1e-4);
    EXPECT_EQ(Skeleton_GetRootBone(skeleton), Skeleton_FindBone(skeleton, "root"));
}

TEST_F(Poses, PointsGoFromWorldToBoneSpaceAndBack)
{
    skeleton->x = 7;
    skeleton->scaleX = -1;
    Bone_SetYDown(true);
    Bone* arm = Skeleton_FindBone(skeleton, "arm");
    // With the body's 90 degrees this leaves no matrix entry at zero, so a swapped or dropped term
    // in either direction would show.
    arm->rotation = 33;
    Skeleton_UpdateWorldTransform(skeleton);
    const float points[][2] = {{0, 0}, {13.5f, -47}, {-200, 310}};
    for (const auto& point : points) {
        float localX = 0;
        float localY = 0;
        Bone_WorldToLocal(arm, point[0], point[1], &localX, &localY);
        float worldX = 0;
        float worldY = 0;
        Bone_LocalToWorld(arm, localX, localY, &worldX, &worldY);
        EXPECT_NEAR(worldX, point[0], 1e-3);
        EXPECT_NEAR(worldY, point[1], 1e-3);
    }
    // Upright, 4 units right of the arm's origin is 2 units along its doubled x.
    Bone_SetYDown(false);
    skeleton->x = 0;
    skeleton->scaleX = 1;
    // Takes the arm's 33 degrees back to the setup -90. The skeleton's x and scaleX and the y-down
    // switch are no bone state, so they are put back by hand above.
    Skeleton_SetBonesToSetupPose(skeleton);
    Skeleton_UpdateWorldTransform(skeleton);
    float localX = 0;
    float localY = 0;
    // The arm's origin is at (10, 50), so local x is (14 - 10) / 2 = 2 and local y is 50 - 50 = 0.
    Bone_WorldToLocal(arm, 14, 50, &localX, &localY);
    EXPECT_NEAR(localX, 2.0f, 1e-5);
    EXPECT_NEAR(localY, 0.0f, 1e-5);
}

}  // namespace
}  // namespace animationtest
