// Skeleton bounds: the shown bounding boxes' world polygons, their box, and
// the point and segment tests.
#include "Files/Animation/Attachment.h"
#include "Files/Animation/SkeletonBounds.h"
#include "Files/Animation/Slot.h"
#include "tests/animation/AnimationTestSupport.h"

namespace animationtest {
namespace {

// Collects the bounding boxes that a skeleton shows as world polygons, then asks which of them a
// point or a segment meets. Update must run after a change to the skeleton and before the checks,
// because the bounds keep the polygons of their last update. The fixture owns the bounds object
// and disposes it before the skeleton it was filled from.
class Bounds : public SampleSkeleton {
protected:
    void SetUp() override
    {
        SampleSkeleton::SetUp();
        bounds = SkeletonBounds_Create();
    }
    void TearDown() override
    {
        SkeletonBounds_Dispose(bounds);
        SampleSkeleton::TearDown();
    }
    void Update()
    {
        // The polygons are built from world transforms, so these come first.
        Skeleton_UpdateWorldTransform(skeleton);
        SkeletonBounds_Update(bounds, skeleton);
    }

    SkeletonBounds* bounds = nullptr;
};

TEST_F(Bounds, TheHitboxIsOnePolygonWithItsBox)
{
    // Moving the skeleton shows that the box is in world space: the hitbox spans -10 to 10 across,
    // which becomes 90 to 110.
    skeleton->x = 100;
    Update();
    ASSERT_EQ(bounds->count, 1);
    EXPECT_EQ(bounds->attachments[0], Skeleton_FindSlot(skeleton, "hitbox")->attachment);
    // Eight floats, so four corners.
    EXPECT_EQ(bounds->polygons[0].count, 8);
    EXPECT_FLOAT_EQ(bounds->minX, 90.0f);
    EXPECT_FLOAT_EQ(bounds->minY, 0.0f);
    EXPECT_FLOAT_EQ(bounds->maxX, 110.0f);
    EXPECT_FLOAT_EQ(bounds->maxY, 60.0f);
}

struct PointCase {
    float x, y;
    bool inside;
};

TEST_F(Bounds, PointsInsideThePolygonAreFoundAndOthersAreNot)
{
    Update();
    // The cases lie just inside the corner (10, 60), and just outside the bottom and left edges.
    // None lies exactly on an edge.
    const PointCase points[] = {
        {0, 30, true}, {9.5f, 59.5f, true}, {20, 30, false}, {0, -1, false}, {-10.5f, 5, false}};
    for (const PointCase& point : points) {
        const BoundingBoxAttachment* found = SkeletonBounds_ContainsPoint(bounds, point.x, point.y);
        EXPECT_EQ(found != nullptr, point.inside) << point.x << ", " << point.y;
    }
}

// The expected answer is about crossing or touching an edge, not about sharing area with the
// polygon.
struct SegmentCase {
    const char* name;
    float x1, y1, x2, y2;
    bool meets;
};

TEST_F(Bounds, SegmentsCrossingAnEdgeAreFoundAndOthersAreNot)
{
    Update();
    // Ending exactly on the corner (-10, 0) counts as meeting. A segment wholly inside does not,
    // so a caller that cares must also test an end with ContainsPoint.
    const SegmentCase segments[] = {
        {"across", -20, 30, 20, 30, true},       {"into a corner", -20, -10, -10, 0, true},
        {"one end inside", 0, 30, 0, 100, true}, {"below", -20, -5, 20, -5, false},
        {"beside", 11, 0, 11, 60, false},        {"wholly inside, crossing no edge", -5, 10, 5, 10, false},
    };
    for (const SegmentCase& segment : segments) {
        const bool meets = SkeletonBounds_IntersectsSegment(bounds, segment.x1, segment.y1, segment.x2, segment.y2);
        EXPECT_EQ(meets, segment.meets) << segment.name;
    }
}

TEST_F(Bounds, SlotsShowingNoBoundingBoxGiveNoPolygonAndAnEmptyBox)
{
    ASSERT_TRUE(Skeleton_SetSkinByName(skeleton, "armoured"));
    // If this failed, the slot would go on showing its hitbox and the count would be 1.
    ASSERT_TRUE(Skeleton_SetAttachment(skeleton, "hitbox", "marker"));
    Update();
    EXPECT_EQ(bounds->count, 0);
    // With no polygon the box is zero, not an extreme starting value.
    EXPECT_EQ(bounds->maxX, 0.0f);
    EXPECT_EQ(SkeletonBounds_ContainsPoint(bounds, 0, 0), nullptr);
    EXPECT_EQ(SkeletonBounds_IntersectsSegment(bounds, -1, -1, 1, 1), nullptr);
}

}  // namespace
}  // namespace animationtest
