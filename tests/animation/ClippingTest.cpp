// Clipping: triangles cut to convex and concave polygons keep exactly the
// shared area, with uvs carried across; clipping ends at its end slot.
#include <cmath>
#include <vector>

#include "Files/Animation/Attachment.h"
#include "Files/Animation/SkeletonClipping.h"
#include "Files/Animation/Slot.h"
#include "Platform/MemoryManager.h"
#include "tests/animation/AnimationTestSupport.h"

namespace animationtest {
namespace {

// Cuts triangles to a clipping polygon and measures what is left. A test starts a clip, passes
// triangles to the clipper and reads its output lists: vertices and uvs as pairs of floats, and
// triangles as indices into them. The checks compare total area and positions, not exact
// triangles, so they hold however the clipper divides a shape. One clip runs at a time and must be
// ended before the next starts. These indices split a four-cornered shape into two triangles.
const uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};

class Clipping : public SampleSkeleton {
protected:
    void SetUp() override
    {
        SampleSkeleton::SetUp();
        clipper = SkeletonClipping_Create();
        // Clip polygons are placed through their slot's bone, so the world transform must be ready
        // before a clip starts.
        Skeleton_UpdateWorldTransform(skeleton);
    }
    void TearDown() override
    {
        SkeletonClipping_Dispose(clipper);
        // Still null in a test that never called Start.
        Attachment_Dispose(polygon);
        SampleSkeleton::TearDown();
    }

    // A clipping polygon on the root bone, which is where the world is.
    int32_t Start(const std::vector<float>& points)
    {
        // Overwrites the member, so a test that calls Start twice must dispose the first polygon
        // itself.
        polygon = static_cast<ClippingAttachment*>(Attachment_Create(ATTACHMENT_CLIPPING, "polygon"));
        // Counts floats, not points: a square gives 8.
        polygon->vertexCount = int32_t(points.size());
        polygon->vertices = static_cast<float*>(LX_ALLOC(points.size() * sizeof(float), true));
        for (size_t i = 0; i < points.size(); ++i)
            polygon->vertices[i] = points[i];
        // Returns the number of convex parts, or 0 if a clip is already running.
        return SkeletonClipping_ClipStart(clipper, &skeleton->slots[0], polygon);
    }

    // The area of the clipped triangles.
    double ClippedArea() const
    {
        const float* v = clipper->clippedVertices.items;
        double area = 0.0;
        for (int32_t i = 0; i + 2 < clipper->clippedTriangles.count; i += 3) {
            // An index names a vertex, which takes two floats, hence the doubling below.
            const uint16_t* t = clipper->clippedTriangles.items + i;
            const double ax = v[2 * t[0]], ay = v[2 * t[0] + 1];
            const double bx = v[2 * t[1]], by = v[2 * t[1] + 1];
            const double cx = v[2 * t[2]], cy = v[2 * t[2] + 1];
            // Half the cross product of two edges, made positive so that the winding does not
            // matter. For (0, 0), (10, 0), (10, 10) it is 100 / 2 = 50. Overlapping triangles
            // would count twice and so show up as too large an area.
            area += std::fabs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2.0;
        }
        return area;
    }

    SkeletonClipping* clipper = nullptr;
    ClippingAttachment* polygon = nullptr;
};

TEST_F(Clipping, ARegionCutByAHalfPlaneKeepsHalfItsAreaAndItsUvsAcross)
{
    // A 16 x 8 region centred on the origin, u running 0..1 from left to right.
    const float region[8] = {-8, -4, -8, 4, 8, 4, 8, -4};
    const float uvs[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    // The square reaches far beyond the region, so only its edge at x = 0 cuts. Of 16 x 8 = 128
    // that leaves 64.
    EXPECT_EQ(Start({0, -1000, 1000, -1000, 1000, 1000, 0, 1000}), 1);
    ASSERT_TRUE(SkeletonClipping_IsClipping(clipper));
    ASSERT_TRUE(SkeletonClipping_ClipTriangles(clipper, region, kQuad, 6, uvs));
    EXPECT_NEAR(ClippedArea(), 64.0, 1e-3);
    // Without this the loop below could pass by checking nothing.
    ASSERT_GT(clipper->clippedVertices.count, 0);
    for (int32_t i = 0; i < clipper->clippedVertices.count; i += 2) {
        const float x = clipper->clippedVertices.items[i];
        EXPECT_GE(x, -1e-4f);
        // New vertices on the cut get interpolated uvs: x = 0 gives 0.5, and the right edge x = 8
        // gives 1.
        EXPECT_NEAR(clipper->clippedUVs.items[i], (x + 8.0f) / 16.0f, 1e-5) << "u follows x";
    }
    EXPECT_EQ(clipper->clippedUVs.count, clipper->clippedVertices.count);
}

TEST_F(Clipping, AConcavePolygonClipsExactlyToItsOwnAreaWhicheverWayItRuns)
{
    const float cover[8] = {-50, -50, -50, 50, 50, 50, 50, -50};
    const float uvs[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    // An L of area 300: 20 x 10 along the bottom and 10 x 10 above its left half.
    const std::vector<float> shapes[] = {{0, 0, 20, 0, 20, 10, 10, 10, 10, 20, 0, 20},
                                         {0, 20, 10, 20, 10, 10, 20, 10, 20, 0, 0, 0}};
    for (const std::vector<float>& shape : shapes) {
        // The corner at (10, 10) bends inwards, so one convex part cannot cover the L. The second
        // shape lists the same points in reverse.
        EXPECT_GE(Start(shape), 2) << "split into convex parts";
        ASSERT_TRUE(SkeletonClipping_ClipTriangles(clipper, cover, kQuad, 6, uvs));
        EXPECT_NEAR(ClippedArea(), 300.0, 1e-3);
        for (int32_t i = 0; i < clipper->clippedVertices.count; i += 2) {
            const float x = clipper->clippedVertices.items[i];
            const float y = clipper->clippedVertices.items[i + 1];
            // The small margin lets vertices lie on the corner's edges despite rounding.
            EXPECT_FALSE(x > 10.0001f && y > 10.0001f) << "nothing in the L's missing corner: " << x << ", " << y;
        }
        // The clip must end before the next Start, which would otherwise return 0, and before its
        // polygon is disposed.
        SkeletonClipping_ClipEndAll(clipper);
        Attachment_Dispose(polygon);
        // Keeps TearDown from disposing the same polygon again.
        polygon = nullptr;
    }
}

TEST_F(Clipping, ClippingEndsAfterItsEndSlotOrForGood)
{
    Slot* clipSlot = Skeleton_FindSlot(skeleton, "clip");
    auto* clip = static_cast<ClippingAttachment*>(clipSlot->attachment);
    EXPECT_EQ(SkeletonClipping_ClipStart(clipper, clipSlot, clip), 1);
    EXPECT_EQ(SkeletonClipping_ClipStart(clipper, clipSlot, clip), 0) << "one clip at a time";
    // The sample's clip names arm as its end slot, so passing torso changes nothing.
    SkeletonClipping_ClipEnd(clipper, Skeleton_FindSlot(skeleton, "torso"));
    EXPECT_TRUE(SkeletonClipping_IsClipping(clipper));
    SkeletonClipping_ClipEnd(clipper, Skeleton_FindSlot(skeleton, "arm"));
    EXPECT_FALSE(SkeletonClipping_IsClipping(clipper));
    SkeletonClipping_ClipStart(clipper, clipSlot, clip);
    // Ends the clip without its end slot having been reached.
    SkeletonClipping_ClipEndAll(clipper);
    EXPECT_FALSE(SkeletonClipping_IsClipping(clipper));
}

TEST_F(Clipping, TrianglesOutsideThePolygonLeaveNothing)
{
    const float far[6] = {500, 500, 510, 500, 510, 510};
    const float uvs[6] = {0, 0, 1, 0, 1, 1};
    const uint16_t triangle[3] = {0, 1, 2};
    Start({0, 0, 10, 0, 10, 10, 0, 10});
    // True even though nothing remains, so the result alone does not say that there is something
    // to draw; the counts do.
    ASSERT_TRUE(SkeletonClipping_ClipTriangles(clipper, far, triangle, 3, uvs));
    EXPECT_EQ(clipper->clippedVertices.count, 0);
    EXPECT_EQ(clipper->clippedTriangles.count, 0);
}

}  // namespace
}  // namespace animationtest
