// Points in shapes, rectangles against shapes, and box distances.
#include <gtest/gtest.h>

#include <memory>

#include "Files/Collision/Collision_Distance.h"
#include "Files/Collision/Collision_Shapes.h"
#include "Files/Object/Instance.h"

namespace {

// Rectangles and circles include their border, while a triangle includes some border points and
// not others.
TEST(GeometryTests, PointsInShapesTakeTheirEdgesAsThePartsSay)
{
    EXPECT_TRUE(Point_InRectangle(5, 5, 0, 0, 10, 10));
    EXPECT_TRUE(Point_InRectangle(10, 0, 0, 0, 10, 10)) << "edges are inside";
    // With left at 10 and right at 0, no x can lie between them.
    EXPECT_FALSE(Point_InRectangle(5, 5, 10, 0, 0, 10)) << "corners are not reordered";
    // 3, 4, 5 is a right triangle, so the point sits exactly on the rim; at 4.01 the squared
    // distance is about 25.08, over 25.
    EXPECT_TRUE(Point_InCircle(3, 4, 0, 0, 5));
    EXPECT_FALSE(Point_InCircle(3, 4.01f, 0, 0, 5));
    // a = (0, 0), b = (10, 0), c = (0, 10).
    EXPECT_TRUE(Point_InTriangle(0, 0, 0, 0, 10, 0, 0, 10)) << "vertex a";
    EXPECT_FALSE(Point_InTriangle(5, 5, 0, 0, 10, 0, 0, 10)) << "the edge from b to c";
    EXPECT_TRUE(Point_InTriangle(2, 2, 0, 0, 10, 0, 0, 10));
}

// The results are 0 for apart, 1 for wholly inside and 2 for a partial overlap. Touching counts as
// 2 against a rectangle or circle but 0 against a triangle. In the cross case the two bars overlap
// only in the square from (4, 4) to (6, 6), so a test of corners alone would miss it.
TEST(GeometryTests, RectanglesAgainstRectanglesCirclesAndTriangles)
{
    struct Case {
        const char* rule;
        int result, expected;
    };
    const Case cases[] = {
        {"a rectangle in itself", Rectangle_InRectangle(0, 0, 10, 10, 0, 0, 10, 10), 1},
        {"sharing only an edge", Rectangle_InRectangle(0, 0, 10, 10, 10, 0, 20, 10), 2},
        {"reversed corners are normalised", Rectangle_InRectangle(10, 10, 0, 0, 0, 0, 10, 10), 1},
        {"a cross with no corner inside", Rectangle_InRectangle(4, -5, 6, 15, -5, 4, 15, 6), 2},
        {"apart", Rectangle_InRectangle(0, 0, 1, 1, 5, 5, 6, 6), 0},
        {"a rectangle in a circle", Rectangle_InCircle(-1, -1, 1, 1, 0, 0, 2), 1},
        {"a circle touching a rectangle", Rectangle_InCircle(2, -1, 4, 1, 0, 0, 2), 2},
        {"a circle away from a rectangle", Rectangle_InCircle(3, 3, 4, 4, 0, 0, 2), 0},
        {"a rectangle inside a triangle", Rectangle_InTriangle(1, 1, 2, 2, 0, 0, 10, 0, 0, 10), 1},
        {"a rectangle crossing an edge without a corner inside", Rectangle_InTriangle(-1, 2, 11, 3, 0, 0, 10, 0, 0, 10),
         2},
        {"a rectangle beside a triangle", Rectangle_InTriangle(20, 20, 30, 30, 0, 0, 10, 0, 0, 10), 0},
        {"touching counts as apart for triangles", Rectangle_InTriangle(-5, -5, 0, 10, 0, 0, 10, 0, 0, 10), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.rule;
}

// Makes an instance whose box is set by hand. Clearing the dirty flag marks that box as current,
// so that code refreshing stale boxes has no cause to replace it.
std::unique_ptr<CInstance> Boxed(int32_t id, float left, float top, float right, float bottom)
{
    auto instance = std::make_unique<CInstance>(left, top, id, -1, false);
    instance->bboxLeft = left;
    instance->bboxTop = top;
    instance->bboxRight = right;
    instance->bboxBottom = bottom;
    instance->instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    return instance;
}

TEST(GeometryTests, BoxDistancesTruncateTheirGaps)
{
    auto self = Boxed(100001, 0, 0, 10, 10);
    auto overlapping = Boxed(100002, 5, 5, 15, 15);
    auto apart = Boxed(100003, 12.7f, 0, 20, 10);
    auto diagonal = Boxed(100004, 13, 14, 20, 20);
    EXPECT_EQ(Instance_BBoxDistance(overlapping.get(), self.get()), 0.0f);
    // The gap is 12.7 - 10 = 2.7, cut to 2 before the distance is formed.
    EXPECT_EQ(Instance_BBoxDistance(apart.get(), self.get()), 2.0f) << "2.7 pixels count as 2";
    // Gaps of 3 and 4 between the nearest corners give 5.
    EXPECT_EQ(Instance_BBoxDistance(diagonal.get(), self.get()), 5.0f);
    // An instance measured against itself, or a null one, gives a large fixed distance instead of
    // 0, so it never looks like the nearest.
    EXPECT_EQ(Instance_BBoxDistance(self.get(), self.get()), 1000000.0f);
    EXPECT_EQ(Instance_BBoxDistance(nullptr, self.get()), 1000000.0f);
    auto far = Boxed(100005, 1e30f, 0, 2e30f, 10);
    // The expected number is 2^31, which is also what the largest 32-bit integer rounds to as a
    // float.
    EXPECT_EQ(Instance_BBoxDistance(far.get(), self.get()), 2147483648.0f) << "a gap past the integer range";
    // Measured from the box, not the instance's position: the nearest corner is (10, 10), so the
    // gaps are 3 and 4. A point inside the box is at distance 0.
    EXPECT_DOUBLE_EQ(Instance_PointDistance(self.get(), 13, 14), 5.0);
    EXPECT_DOUBLE_EQ(Instance_PointDistance(self.get(), 5, 5), 0.0);
}

}  // namespace
