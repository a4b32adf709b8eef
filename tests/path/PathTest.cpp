// Paths: the computed polyline of straight and smooth paths, positions along
// it, point edits and transforms, the path table, and paths read from PATH.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Files/Path/Path.h"
#include "Files/Path/Path_Load.h"
#include "Files/Path/Path_Table.h"
#include "tests/support/InstancesTestSupport.h"
#include "tools/gamedata/Samples.h"

namespace {

using namespace lxdata;

// Absolute tolerance for coordinates and lengths of ordinary size. It suits values up to some
// hundreds, such as the length 120 of a sample path. The tests with huge numbers compare with
// EXPECT_FLOAT_EQ, and those that match two ways of building a path compare exactly.
constexpr float kPathNear = 1e-4f;

struct Point {
    float x, y;
};

// Sets kind, closure and precision before adding the points, each with speed 100, so a test that
// needs another speed follows up with ChangePoint. Closed is the default here: a test that counts
// segments or measures a length has to pass false to leave out the way back to the start.
CPath MakePath(std::vector<Point> points, int32_t kind = PATH_KIND_STRAIGHT, bool closed = true,
               int32_t precision = PATH_PRECISION_DEFAULT)
{
    CPath path;
    path.SetKind(kind);
    path.SetClosed(closed);
    path.SetPrecision(precision);
    for (const Point& p : points)
        path.AddPoint(p.x, p.y, 100.0f);
    return path;
}

// Keeps x and y of the computed polyline and drops speed and distance. The result has the same
// shape as that of Controls, so ExpectPoints can check either one against plain number lists.
std::vector<std::vector<float>> Computed(const CPath& path)
{
    std::vector<std::vector<float>> points;
    for (int32_t i = 0; i < path.GetComputedCount(); ++i) {
        const PathComputedPoint& p = path.GetComputedPoint(i);
        points.push_back({p.x, p.y});
    }
    return points;
}

std::vector<std::vector<float>> Controls(const CPath& path)
{
    std::vector<std::vector<float>> points;
    for (int32_t i = 0; i < path.GetCount(); ++i)
        points.push_back({path.GetControlPoint(i).x, path.GetControlPoint(i).y});
    return points;
}

// The size check has to come first, as the loop indexes both lists by the size of the first.
// ASSERT_EQ leaves this helper only: the calling test goes on after a size mismatch.
void ExpectPoints(const std::vector<std::vector<float>>& actual, const std::vector<std::vector<float>>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i][0], expected[i][0], kPathNear) << "point " << i;
        EXPECT_NEAR(actual[i][1], expected[i][1], kPathNear) << "point " << i;
    }
}

// One row of the polyline table. The kind is a plain number, so that a row can also hold one with
// no constant, such as 7. The name becomes part of the test's name, so it has to be unique and
// made of letters, digits and underscores.
struct ComputeCase {
    const char* name;
    std::vector<Point> controls;
    int32_t kind;
    bool closed;
    int32_t precision;
    std::vector<std::vector<float>> computed;
    float length;
};

class ComputedPaths : public ::testing::TestWithParam<ComputeCase> { };

TEST_P(ComputedPaths, GiveTheirPolylineAndLength)
{
    const ComputeCase& c = GetParam();
    const CPath path = MakePath(c.controls, c.kind, c.closed, c.precision);
    ExpectPoints(Computed(path), c.computed);
    EXPECT_NEAR(path.GetLength(), c.length, kPathNear);
}

// A closed straight path repeats its first point at the end, so (0, 0)-(30, 40) measures 50 out
// and 50 back, 100 in all. An open smooth path keeps its first and last control points around what
// its corners add. A closed smooth one has no such ends, so at precision 0, where corners add
// nothing, no point is left and the length is 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ComputedPaths,
    ::testing::Values(
        ComputeCase{"closedStraightReturnsToItsStart", {{0, 0}, {30, 40}}, 0, true, 4, {{0, 0}, {30, 40}, {0, 0}}, 100},
        ComputeCase{"openStraight", {{0, 0}, {30, 40}}, 0, false, 4, {{0, 0}, {30, 40}}, 50},
        ComputeCase{"openSmoothWithTwoPointsIsStraight", {{0, 0}, {30, 40}}, 1, false, 4, {{0, 0}, {30, 40}}, 50},
        // Corner (20, 0)-(40, 0)-(40, 20): the middle (35, 5), each half cut once more.
        ComputeCase{"smoothCornerAtPrecisionTwo",
                    {{0, 0}, {40, 0}, {40, 40}},
                    1,
                    false,
                    2,
                    {{0, 0}, {28.75f, 1.25f}, {35, 5}, {38.75f, 11.25f}, {40, 40}},
                    72.1317f},
        ComputeCase{"closedSmoothWithoutCornerPointsIsEmpty", {{0, 0}, {40, 0}, {40, 40}}, 1, true, 0, {}, 0},
        ComputeCase{"kindsOtherThanSmoothAreStraight", {{0, 0}, {10, 0}}, 7, false, 4, {{0, 0}, {10, 0}}, 10},
        ComputeCase{"anEmptyPath", {}, 1, true, 4, {}, 0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Checks the running distance l stored with the computed points: at point i it is the sum of the
// segments before it. On this open path the last one is therefore the whole length, which
// GetLength has to agree with.
TEST(PathTest, TheSmoothCornerLengthIsTheSumOfItsSegments)
{
    const CPath path = MakePath({{0, 0}, {40, 0}, {40, 40}}, PATH_KIND_SMOOTH, false, 2);
    float length = 0.0f;
    for (int32_t i = 1; i < path.GetComputedCount(); ++i) {
        const PathComputedPoint& a = path.GetComputedPoint(i - 1);
        const PathComputedPoint& b = path.GetComputedPoint(i);
        length += std::hypot(b.x - a.x, b.y - a.y);
        EXPECT_NEAR(b.l, length, kPathNear);
    }
    EXPECT_NEAR(path.GetLength(), length, kPathNear);
}

TEST(PathTest, ShortCornerLegsAreNotRefined)
{
    // Legs of 4 pixels: the corner adds its middle only, whatever the precision.
    const CPath path = MakePath({{0, 0}, {8, 0}, {8, 8}}, PATH_KIND_SMOOTH, false, 8);
    // The corner runs from (4, 0) by (8, 0) to (8, 4), the middles of the two segments. Its middle
    // is (4 + 2 * 8 + 8) / 4 = 7 and (0 + 0 + 4) / 4 = 1. Without the limit on short legs,
    // precision 8 would give 255 corner points here.
    ExpectPoints(Computed(path), {{0, 0}, {7, 1}, {8, 8}});
}

// A position is a fraction of the path's length, not of its number of points, and the speed is
// interpolated along with x and y. Paths with no points or no length need answers of their own, as
// there is no segment to interpolate on.
TEST(PathTest, PositionsAlongThePath)
{
    CPath path = MakePath({{0, 0}, {100, 0}}, PATH_KIND_STRAIGHT, false);
    path.ChangePoint(1, 100, 0, 50);
    // A quarter of the length 100 is x = 25, and the speed has gone a quarter of the way from 100
    // to 50, which is 87.5.
    const PathPoint middle = path.GetPosition(0.25f);
    EXPECT_NEAR(middle.x, 25, kPathNear);
    EXPECT_NEAR(middle.speed, 87.5f, kPathNear);
    EXPECT_EQ(path.GetX(-1), 0.0f) << "clamped";
    EXPECT_EQ(path.GetX(2), 100.0f);

    // A path without points answers with the origin and speed 100, not speed 0.
    const CPath empty;
    const PathPoint none = empty.GetPosition(0.5f);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.speed, 100.0f);

    // Two points in one place make a path of length 0, where a fraction of the length cannot tell
    // them apart. Their speeds differ, 30 and 100, so the result shows which of them was taken.
    CPath still = MakePath({{7, 8}, {7, 8}}, PATH_KIND_STRAIGHT, false);
    still.ChangePoint(0, 7, 8, 30);
    const PathPoint first = still.GetPosition(0.5f);
    EXPECT_EQ(first.x, 7.0f);
    EXPECT_EQ(first.speed, 30.0f) << "the first computed point with its speed";

    // Closed square: half way round is the opposite corner.
    const CPath square = MakePath({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_NEAR(square.GetX(0.5f), 10, kPathNear);
    EXPECT_NEAR(square.GetY(0.5f), 10, kPathNear);
    // The way round is 40 long, so 0.875 of it is 35: three sides of 10 and then 5 along the
    // closing side from (0, 10) back to (0, 0).
    EXPECT_NEAR(square.GetY(0.875f), 5, kPathNear);
}

// Setters and records hold precision to 0 through 8 and turn an unknown kind into straight, but
// they differ on the top bit: the setter takes a negative precision as 0, while a record's
// precision is unsigned and goes to 8.
TEST(PathTest, PrecisionAndKindOfARecordAreHeldAsBySetters)
{
    CPath path;
    path.SetPrecision(9);
    EXPECT_EQ(path.GetPrecision(), 8);
    path.SetPrecision(-2);
    EXPECT_EQ(path.GetPrecision(), 0);
    path.SetKind(-1);
    EXPECT_EQ(path.GetKind(), 0) << "compared unsigned";
    // The legs are long enough that the corner is refined to the full depth. Precision then
    // decides the number of points, not the limit on short legs.
    const PathPoint points[] = {{0, 0, 100}, {1e6f, 0, 100}, {1e6f, 1e6f, 100}};
    for (const uint32_t precision : {9u, 16u, 1000000u, 0xFFFFFFFFu}) {
        // 0xFFFFFFFF has to become 8; read as a signed -1 it would be held to 0 instead. Loading
        // again into the same path replaces its points, so the count does not grow from one round
        // to the next.
        path.LoadFromRecord(1, false, precision, points, 3);
        EXPECT_EQ(path.GetPrecision(), 8) << precision;
        // The two ends of the open path, plus 2^8 - 1 = 255 points for its single corner.
        EXPECT_EQ(path.GetComputedCount(), 2 + 255) << precision;
    }
    for (const uint32_t kind : {2u, 7u, 0xFFFFFFFFu}) {
        path.LoadFromRecord(kind, false, 4, points, 3);
        EXPECT_EQ(path.GetKind(), PATH_KIND_STRAIGHT) << kind;
        // Three computed points are the three control points themselves, so the unknown kind is
        // computed as straight and not just reported so.
        EXPECT_EQ(path.GetComputedCount(), 3) << kind;
    }
}

// An edit with an index outside the points is dropped without changing the path. With two points,
// 3 and -1 are outside for inserting and 2 is outside for changing and deleting.
TEST(PathTest, PointEditsIgnoreIndexesOutsideThePoints)
{
    CPath path = MakePath({{0, 0}, {10, 0}});
    path.InsertPoint(3, 5, 5, 100);
    path.InsertPoint(-1, 5, 5, 100);
    path.ChangePoint(2, 5, 5, 100);
    path.DeletePoint(2);
    ExpectPoints(Controls(path), {{0, 0}, {10, 0}});
    // Inserting at 1 puts the new point before the old point 1, giving (0, 0), (5, 5), (10, 0).
    // Deleting point 0 then moves the other two down by one.
    path.InsertPoint(1, 5, 5, 100);
    path.DeletePoint(0);
    ExpectPoints(Controls(path), {{5, 5}, {10, 0}});
    // Reading a control point outside the list gives zeros, speed included. This differs from
    // GetPosition on an empty path, which gives speed 100.
    EXPECT_EQ(path.GetControlPoint(2).x, 0.0f);
    EXPECT_EQ(path.GetControlPoint(-1).speed, 0.0f);
    path.Clear();
    EXPECT_EQ(path.GetCount(), 0);
    EXPECT_EQ(path.GetLength(), 0.0f);
    EXPECT_TRUE(path.GetClosed()) << "clearing keeps the settings";
}

// The transformation is a plain function pointer, so the lambdas in the table cannot capture
// anything. The row compares control points, not the computed polyline.
struct TransformCase {
    const char* name;
    std::vector<Point> controls;
    void (*apply)(CPath& path);
    std::vector<std::vector<float>> after;
};

class PathTransforms : public ::testing::TestWithParam<TransformCase> { };

TEST_P(PathTransforms, WorkAboutTheCentre)
{
    CPath path = MakePath(GetParam().controls);
    GetParam().apply(path);
    ExpectPoints(Controls(path), GetParam().after);
}

// The centre of (0, 0) and (10, 4) is (5, 2). Scaling by 2 and 0.5 takes the first point's offset
// (-5, -2) to (-10, -1), which lands on (-5, 1). Rotating by 90 takes an offset (5, 0) to (0, -5),
// anticlockwise where y grows downwards. Shift and reverse need no centre. A refused
// transformation is refused whole: in shiftPastTheFloats the second point would fit at 1e38 and
// still stays at 0.
INSTANTIATE_TEST_SUITE_P(
    Table, PathTransforms,
    ::testing::Values(
        TransformCase{"rotate", {{0, 0}, {10, 0}}, [](CPath& p) { p.Rotate(90); }, {{5, 5}, {5, -5}}},
        TransformCase{"mirror", {{0, 0}, {10, 4}}, [](CPath& p) { p.Mirror(); }, {{10, 0}, {0, 4}}},
        TransformCase{"flip", {{0, 0}, {10, 4}}, [](CPath& p) { p.Flip(); }, {{0, 4}, {10, 0}}},
        TransformCase{"scale", {{0, 0}, {10, 4}}, [](CPath& p) { p.Scale(2, 0.5f); }, {{-5, 1}, {15, 3}}},
        TransformCase{"shift", {{0, 0}, {10, 4}}, [](CPath& p) { p.Shift(3, -1); }, {{3, -1}, {13, 3}}},
        TransformCase{"reverse", {{0, 0}, {10, 4}, {7, 7}}, [](CPath& p) { p.Reverse(); }, {{7, 7}, {10, 4}, {0, 0}}},
        TransformCase{"rotateOnePoint", {{3, 4}}, [](CPath& p) { p.Rotate(33); }, {{3, 4}}},
        TransformCase{"scaleOnePoint", {{3, 4}}, [](CPath& p) { p.Scale(3, 3); }, {{3, 4}}},
        TransformCase{"mirrorOnePoint", {{3, 4}}, [](CPath& p) { p.Mirror(); }, {{3, 4}}},
        TransformCase{"flipOnePoint", {{3, 4}}, [](CPath& p) { p.Flip(); }, {{3, 4}}},
        TransformCase{"rotateEmpty", {}, [](CPath& p) { p.Rotate(90); }, {}},
        // A point a transformation would take past the floats leaves the path as it was.
        TransformCase{
            "shiftPastTheFloats", {{3e38f, 0}, {0, 0}}, [](CPath& p) { p.Shift(1e38f, 0); }, {{3e38f, 0}, {0, 0}}},
        TransformCase{"rotatePastTheFloats",
                      {{3e38f, 3e38f}, {-3e38f, -3e38f}},
                      [](CPath& p) { p.Rotate(45); },
                      {{3e38f, 3e38f}, {-3e38f, -3e38f}}},
        TransformCase{"scalePastTheFloats", {{0, 0}, {10, 4}}, [](CPath& p) { p.Scale(1e38f, 1); }, {{0, 0}, {10, 4}}},
        TransformCase{"rotateByInfinity", {{0, 0}, {10, 4}}, [](CPath& p) { p.Rotate(INFINITY); }, {{0, 0}, {10, 4}}},
        TransformCase{"scaleOnePointByInfinity", {{3, 4}}, [](CPath& p) { p.Scale(INFINITY, 1); }, {{3, 4}}},
        TransformCase{"shiftByNaN", {{0, 0}, {10, 4}}, [](CPath& p) { p.Shift(0, NAN); }, {{0, 0}, {10, 4}}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(PathTest, TransformsKeepTheSpeeds)
{
    CPath path = MakePath({{0, 0}, {10, 0}});
    // Gives the two points different speeds, so that a transformation which swapped or reset them
    // would show.
    path.ChangePoint(0, 0, 0, 40);
    path.Rotate(45);
    path.Scale(2, 3);
    path.Mirror();
    EXPECT_EQ(path.GetControlPoint(0).speed, 40.0f);
    EXPECT_EQ(path.GetControlPoint(1).speed, 100.0f);
}

TEST(PathTest, AppendAndAssignCopyThePoints)
{
    CPath a = MakePath({{0, 0}}, PATH_KIND_STRAIGHT, false);
    CPath b = MakePath({{1, 1}, {2, 2}}, PATH_KIND_SMOOTH, true, 2);
    // Appending takes over the points but none of the settings: a stays open although b is closed.
    // A null source is ignored.
    a.Append(&b);
    a.Append(nullptr);
    ExpectPoints(Controls(a), {{0, 0}, {1, 1}, {2, 2}});
    EXPECT_FALSE(a.GetClosed());
    // Assigning replaces the points instead of adding to them, and takes kind, closure and
    // precision as well.
    a.Assign(&b);
    ExpectPoints(Controls(a), {{1, 1}, {2, 2}});
    EXPECT_EQ(a.GetKind(), PATH_KIND_SMOOTH);
    EXPECT_TRUE(a.GetClosed());
    EXPECT_EQ(a.GetPrecision(), 2);
}

// A path built a point at a time, read between edits, ends with the polyline
// of the same points loaded at once: exactly, for every kind and closure.
TEST(PathTest, ManyPointsAddedOneByOneReadBackAsLoadedAtOnce)
{
    for (const int32_t kind : {PATH_KIND_STRAIGHT, PATH_KIND_SMOOTH}) {
        for (const bool closed : {false, true}) {
            CPath built;
            built.SetKind(kind);
            built.SetClosed(closed);
            std::vector<PathPoint> points;
            for (int32_t i = 0; i < 3000; ++i) {
                // Remainders give a fixed sequence with no random generator, and neighbouring
                // points always differ in place and speed.
                const PathPoint p = {float((i * 37) % 500), float((i * 91) % 300), float(50 + i % 100)};
                // AddPoint returns the index of the new point.
                EXPECT_EQ(built.AddPoint(p.x, p.y, p.speed), i);
                points.push_back(p);
                // Reading the length makes the path compute its polyline in the middle of
                // building, so the points added later meet one already computed. Comparing after
                // every point would load the whole list 3000 times for each combination.
                if (i % 97 == 0) {
                    CPath sofar;
                    sofar.LoadFromRecord(kind, closed, PATH_PRECISION_DEFAULT, points.data(), int32_t(points.size()));
                    EXPECT_EQ(built.GetLength(), sofar.GetLength()) << i;
                }
            }
            // The same three edits go to the path and to the plain list in the same order. The
            // order matters, since an insert or a delete shifts the indexes after it.
            built.ChangePoint(10, 1, 2, 3);
            points[10] = {1, 2, 3};
            built.InsertPoint(20, 4, 5, 6);
            points.insert(points.begin() + 20, PathPoint{4, 5, 6});
            built.DeletePoint(0);
            points.erase(points.begin());
            CPath loaded;
            loaded.LoadFromRecord(kind, closed, PATH_PRECISION_DEFAULT, points.data(), int32_t(points.size()));
            // The counts have to match before the loop reads both polylines by one index.
            ASSERT_EQ(built.GetComputedCount(), loaded.GetComputedCount()) << kind << closed;
            for (int32_t i = 0; i < loaded.GetComputedCount(); ++i) {
                const PathComputedPoint& a = built.GetComputedPoint(i);
                const PathComputedPoint& b = loaded.GetComputedPoint(i);
                // Compared with == on purpose: adding point by point must give the very same
                // floats, with no tolerance for a different order of sums.
                ASSERT_TRUE(a.x == b.x && a.y == b.y && a.speed == b.speed && a.l == b.l) << i;
            }
            EXPECT_EQ(built.GetLength(), loaded.GetLength());
            EXPECT_EQ(built.GetX(0.37f), loaded.GetX(0.37f));
            built.Clear();
            EXPECT_EQ(built.GetComputedCount(), 0);
            EXPECT_EQ(built.GetLength(), 0.0f);
        }
    }
}

// A path whose length is read after every point, as the planners and a
// trail read it, extends its polyline point by point: every computed point
// and distance is the one computing the whole path gives, straight or
// smooth at any precision, open or closed, from the first point on; points
// far apart, or together closer than a smooth corner refines, included.
TEST(PathTest, APathReadAfterEveryPointIsTheWholeComputation)
{
    const struct {
        int32_t kind;
        int32_t precision;
        int32_t points;
        float spread;
    } cases[] = {
        {PATH_KIND_STRAIGHT, PATH_PRECISION_DEFAULT, 2000, 40000.0f},
        {PATH_KIND_SMOOTH, PATH_PRECISION_DEFAULT, 600, 40000.0f},
        {PATH_KIND_SMOOTH, PATH_PRECISION_DEFAULT, 600, 3.0f},
        {PATH_KIND_SMOOTH, 0, 100, 100.0f},
        {PATH_KIND_SMOOTH, 1, 100, 100.0f},
        {PATH_KIND_SMOOTH, PATH_PRECISION_MAX, 100, 1000.0f},
        // A precision from the data file past the setter's range, held to it.
        {PATH_KIND_SMOOTH, 11, 20, 1e6f},
    };
    // A fixed seed repeats the sequence on each run with the same standard library. All cases draw
    // from this one generator, so changing one case changes the points of those after it.
    std::mt19937 random(180);
    for (const auto& c : cases) {
        std::uniform_real_distribution<float> coordinate(-c.spread, c.spread);
        for (const bool closed : {false, true}) {
            CPath built;
            // A record with no points sets kind, closure and precision. Going by the record rather
            // than the setters gives the built path the same treatment of precision 11 as the
            // loaded one it is compared with.
            built.LoadFromRecord(c.kind, closed, c.precision, nullptr, 0);
            std::vector<PathPoint> points;
            for (int32_t i = 0; i < c.points; ++i) {
                const PathPoint p = {coordinate(random), coordinate(random), float(i % 7)};
                built.AddPoint(p.x, p.y, p.speed);
                points.push_back(p);
                // Read on every round, before the skip below, so that the polyline has to grow by
                // one point at a time. Moving it after the skip would let many points gather
                // between two reads.
                const float length = built.GetLength();
                // The full comparison runs for the first four points, for every 97th and for the
                // last. Loading all points afresh on each round would make the work grow with the
                // square of their number.
                if (i >= 4 && i % 97 != 0 && i != c.points - 1)
                    continue;
                CPath loaded;
                loaded.LoadFromRecord(c.kind, closed, c.precision, points.data(), int32_t(points.size()));
                const std::string where = std::to_string(c.kind) + " precision " + std::to_string(c.precision) +
                    (closed ? " closed" : " open") + " point " + std::to_string(i);
                ASSERT_EQ(length, loaded.GetLength()) << where;
                ASSERT_EQ(built.GetComputedCount(), loaded.GetComputedCount()) << where;
                for (int32_t k = 0; k < loaded.GetComputedCount(); ++k) {
                    const PathComputedPoint& a = built.GetComputedPoint(k);
                    const PathComputedPoint& b = loaded.GetComputedPoint(k);
                    ASSERT_TRUE(a.x == b.x && a.y == b.y && a.speed == b.speed && a.l == b.l) << where << ", " << k;
                }
            }
        }
    }
}

// Points far apart make lengths past what a float's square holds: measured
// wide, a length past the floats held at the largest one, and every position
// along the path a number.
TEST(PathTest, FarPointsKeepLengthsAndPositionsNumbers)
{
    // The largest float is about 3.4e38. The square of 2e19 is 4e38 and already past it, though
    // the length itself fits easily. From -3e38 to 3e38 the length is 6e38, which does not fit and
    // is held at FLT_MAX.
    const struct {
        std::vector<Point> points;
        bool closed;
        float length;
    } cases[] = {
        {{{0, 0}, {2e19f, 0}}, false, 2e19f},        {{{0, 0}, {2e19f, 0}}, true, 4e19f},
        {{{-1e19f, 0}, {1e19f, 0}}, true, 4e19f},    {{{0, 0}, {3e38f, 0}}, false, 3e38f},
        {{{-3e38f, 0}, {3e38f, 0}}, false, FLT_MAX}, {{{0, 3e38f}, {0, -3e38f}, {3e38f, 0}}, true, FLT_MAX},
    };
    for (const auto& c : cases) {
        for (const int32_t kind : {PATH_KIND_STRAIGHT, PATH_KIND_SMOOTH}) {
            const CPath path = MakePath(c.points, kind, c.closed);
            SCOPED_TRACE(std::to_string(c.points[1].x) + (c.closed ? " closed" : " open") + " kind " +
                         std::to_string(kind));
            // The lengths in the table are those of the straight path. A smooth one cuts its
            // corners, so for it the test asks just for a finite length.
            if (kind == PATH_KIND_STRAIGHT) {
                EXPECT_FLOAT_EQ(path.GetLength(), c.length);
            }
            EXPECT_TRUE(std::isfinite(path.GetLength()));
            for (const float t : {0.0f, 1e-20f, 0.25f, 0.5f, 0.75f, 0.999f, 1.0f}) {
                const PathPoint at = path.GetPosition(t);
                EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.speed)) << t;
            }
        }
    }
    // Half way along the wide segment is its middle.
    EXPECT_FLOAT_EQ(MakePath({{-3e38f, 0}, {3e38f, 0}}, PATH_KIND_STRAIGHT, false).GetX(0.5f), 0.0f);
    // Out and back is 4e19, so a quarter of it is 1e19, the middle of the way out.
    EXPECT_FLOAT_EQ(MakePath({{0, 0}, {2e19f, 0}}, PATH_KIND_STRAIGHT, true).GetX(0.25f), 1e19f);
}

// The path table is shared by the whole program, so it is emptied after each test, before the base
// fixture takes down its own state. Google Test runs TearDown after a failed ASSERT too, so a
// failure does not leave paths behind for the next test.
class PathTableTest : public InstancesTest {
protected:
    void TearDown() override
    {
        Path_FreeAll();
        InstancesTest::TearDown();
    }
};

// A deleted path leaves its slot empty and its number used. Path_Count counts slots, empty ones
// included, while Path_CountExisting counts the paths still there.
TEST_F(PathTableTest, NumbersAreNeverReusedAndNamesFollowThem)
{
    Path_Init();
    EXPECT_EQ(Path_Add(), 0);
    EXPECT_EQ(Path_Add(), 1);
    EXPECT_STREQ(Path_GetName(1), "__newpath1");
    EXPECT_TRUE(Path_Delete(0));
    EXPECT_FALSE(Path_Delete(0));
    EXPECT_STREQ(Path_GetName(0), "<undefined>");
    // Number 0 is free again at this point, yet the new path gets 2, so code that still holds the
    // old number cannot meet another path under it.
    EXPECT_EQ(Path_Add(), 2);
    EXPECT_EQ(Path_CountExisting(), 2);
    EXPECT_EQ(Path_Find("__newpath2"), 2);
    EXPECT_EQ(Path_Find("__newpath0"), -1);
    EXPECT_EQ(Path_Duplicate(0), -1);
    EXPECT_EQ(Path_Count(), 3) << "a failed duplicate makes nothing";
    Path_Get(1)->AddPoint(4, 5, 100);
    // A duplicate gets the next number and a name made from that number. It takes the points of
    // its source but not the name.
    EXPECT_EQ(Path_Duplicate(1), 3);
    EXPECT_STREQ(Path_GetName(3), "__newpath3");
    EXPECT_EQ(Path_Get(3)->GetCount(), 1);
}

TEST_F(PathTableTest, AssigningAPathToItselfIsReportedAndChangesNothing)
{
    Path_Init();
    for (int i = 0; i < 4; ++i)
        Path_Add();
    Path_Get(3)->AddPoint(1, 2, 100);
    EXPECT_FALSE(Path_Assign(3, 3));
    // Comparing the whole list also shows that the message is reported once and that nothing else
    // is.
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"ERROR: Can not assign a path to itself!"});
    EXPECT_EQ(Path_Get(3)->GetCount(), 1);
    EXPECT_TRUE(Path_Delete(0));
    EXPECT_TRUE(Path_Assign(0, 3)) << "an empty slot gets a new path";
    EXPECT_EQ(Path_Get(0)->GetCount(), 1);
    // There are four slots, 0 to 3. An empty slot inside the table can be assigned to, but a
    // number past its end cannot, and a source that does not exist fails as well.
    EXPECT_FALSE(Path_Assign(9, 3));
    EXPECT_FALSE(Path_Assign(1, 9));
}

// Builds the description of one path as the data file would hold it. The numbers go in unchecked
// and unsigned, so a test can write values the setters would not keep, such as precision 9.
PathDesc PathNamed(const char* name, uint32_t kind, uint32_t closed, uint32_t precision,
                   std::vector<PathPointDesc> points)
{
    PathDesc path;
    path.name = name;
    path.kind = kind;
    path.closed = closed;
    path.precision = precision;
    path.points = std::move(points);
    return path;
}

TEST_F(PathTableTest, PathsAreReadFromTheDataFile)
{
    // Has to be set before Start, which loads the game. The empty entry is a slot without a path:
    // it takes up number 1, so loop is number 2.
    startPaths = {PathNamed("route", 1, 0, 9, {{0, 0, 100}, {400, 0, 50}, {400, 400, 100}}), std::nullopt,
                  PathNamed("loop", 0, 1, 4, {{0, 0, 100}, {10, 0, 100}})};
    Start({ObjectNamed("a")}, {RoomWith({})});
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_EQ(Path_CountExisting(), 2);
    EXPECT_EQ(Path_Find("loop"), 2);
    EXPECT_FALSE(Path_Exists(1));
    const CPath* route = Path_Get(0);
    EXPECT_EQ(route->GetPrecision(), 8) << "held as the setter holds it";
    EXPECT_EQ(route->GetKind(), PATH_KIND_SMOOTH);
    EXPECT_FALSE(route->GetClosed());
    EXPECT_EQ(route->GetControlPoint(1).speed, 50.0f);
    // The closed loop of two points is 10 out and 10 back.
    EXPECT_NEAR(Path_Get(2)->GetLength(), 20, kPathNear);
    // New numbers go on after the slots of the file, the empty one included.
    EXPECT_EQ(Path_Add(), 3);
}

TEST_F(PathTableTest, TheSampleGameLoadsItsPaths)
{
    image = std::make_unique<LoadedImage>(PathsGame());
    ASSERT_TRUE(LoadImage(*image));
    ASSERT_EQ(Path_Count(), 4);
    EXPECT_EQ(Path_Get(0)->GetPrecision(), 8);
    EXPECT_NEAR(Path_Get(1)->GetLength(), 120, kPathNear);
    EXPECT_FALSE(Path_Exists(2));
    // Path 3 exists and has a name but measures 0, unlike slot 2, which holds no path at all.
    EXPECT_EQ(Path_Get(3)->GetLength(), 0.0f);
    EXPECT_STREQ(Path_GetName(3), "pth_empty");
}

// A closed smooth zigzag of long legs in the data file at precision 8 and at
// 16: the record's precision is held to the setter's largest, so that the
// first read of its length does the work of precision 8 and reads its length.
TEST_F(PathTableTest, APrecisionPastTheSettersRangeDoesTheWorkOfItsLargest)
{
    std::vector<PathPointDesc> zigzag;
    // The middles of neighbouring legs lie about 50000 from the corner between them, far above the
    // 4 at which a corner is no longer refined. A larger precision would therefore really add
    // points if it were let through.
    for (int32_t i = 0; i < 100; ++i)
        zigzag.push_back({float(i) * 1000.0f, float(i % 2) * 100000.0f, 100});
    startPaths = {PathNamed("eight", 1, 1, 8, zigzag), PathNamed("sixteen", 1, 1, 16, zigzag)};
    Start({ObjectNamed("a")}, {RoomWith({})});
    const CPath* eight = Path_Get(0);
    const CPath* sixteen = Path_Get(1);
    const float length = eight->GetLength();
    EXPECT_NEAR(sixteen->GetLength(), length, length * 0.01f);
    // The limit compares the work done through the number of points, so no clock is needed.
    // Precision 16, if kept, could ask for up to 2^16 - 1 = 65535 points at a corner where
    // precision 8 gives at most 255.
    EXPECT_LE(sixteen->GetComputedCount(), 3 * eight->GetComputedCount());
    EXPECT_EQ(sixteen->GetPrecision(), 8);
}

// One word of a valid path record to overwrite, given by its byte offset, and the message the load
// has to end with.
struct CorruptPathCase {
    const char* name;
    uint32_t at;  // from the record
    uint32_t value;
    const char* message;
};

// Takes the parameter interface alone, because TestWithParam would bring in the Test base a second
// time beside the one from PathTableTest.
class CorruptPaths : public PathTableTest, public ::testing::WithParamInterface<CorruptPathCase> { };

TEST_P(CorruptPaths, EndTheLoadWithTheirMessage)
{
    GameDataFile file = GameWith();
    file.Add("PATH", BuildPaths({PathNamed("p", 0, 1, 4, {{0, 0, 100}})}));
    std::vector<uint8_t> bytes = file.Build();
    // Adding 8 steps over the chunk's name and size. The body starts with the number of slots,
    // followed by one offset per slot, so the word at body + 4 leads to the record of path 0,
    // counted from the start of the file.
    const uint32_t body = FindChunk(bytes, "PATH") + 8;
    const uint32_t record = ReadWord(bytes, body + 4);
    const uint32_t value = GetParam().value;
    // The file is built whole and valid first and then changed in this one word, so nothing else
    // can be what ends the load.
    memcpy(bytes.data() + record + GetParam().at, &value, 4);
    image = std::make_unique<LoadedImage>(bytes);
    EXPECT_THROW(LoadImage(*image), std::runtime_error);
    // The failure has to show in two ways: as an exception to the caller and as text on the error
    // console.
    EXPECT_NE(consoles.error.Text().find(std::string("Corrupt game data ") + GetParam().message), std::string::npos)
        << consoles.error.Text();
}

// The value 0x7FFFFFF0 comes back in the first message as 2147483632, the same number in decimal.
INSTANTIATE_TEST_SUITE_P(
    Table, CorruptPaths,
    ::testing::Values(CorruptPathCase{"NameOutsideTheFile", 0, 0x7FFFFFF0u,
                                      "(PATH): path 0 name: text at 2147483632 does not end inside the file"},
                      CorruptPathCase{"PointsPastTheFile", 16, 0x10000000u, "(PATH): path 0 points outside the file"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Slots that name one record would each copy all its points, a file of a
// few kilobytes making megabytes: once the points of the records loaded
// pass what the file holds, the load ends with its message. Slots with
// records of their own load.
TEST_F(PathTableTest, SlotsSharingOneRecordCannotCopyMoreThanTheFileHolds)
{
    // The file with records of its own goes first, to show that 50 slots and a path of 1000 points
    // load well by themselves. The shared one then differs just in its offsets.
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "own");
        std::vector<PathPointDesc> points(1000, {1, 2, 100});
        std::vector<std::optional<PathDesc>> paths = {PathNamed("big", 0, 0, 4, points)};
        for (int32_t i = 1; i < 50; ++i)
            paths.push_back(PathNamed("p", 0, 0, 4, {{0, 0, 100}}));
        GameDataFile file = GameWith();
        file.Add("PATH", BuildPaths(paths));
        std::vector<uint8_t> bytes = file.Build();
        const uint32_t body = FindChunk(bytes, "PATH") + 8;
        // Points slots 1 to 49 at the record of slot 0. Loading them all would copy 50 * 1000
        // points from a file that stores those 1000 once, against 1000 + 49 when each slot has its
        // own record. With own records the condition ends the loop at once.
        for (uint32_t i = 1; shared && i < 50; ++i)
            memcpy(bytes.data() + body + 4 + 4 * i, bytes.data() + body + 4, 4);
        image = std::make_unique<LoadedImage>(bytes);
        if (!shared) {
            ASSERT_TRUE(LoadImage(*image));
            EXPECT_EQ(Path_Get(49)->GetCount(), 1);
            // The loader's state has to be cleared before the second image is loaded in the same
            // test.
            ResetLoaderState();
            continue;
        }
        EXPECT_THROW(LoadImage(*image), std::runtime_error);
        // The message is looked for in two parts, around the number of the path, so the test does
        // not depend on which slot passes the limit.
        EXPECT_NE(consoles.error.Text().find("Corrupt game data (PATH): path "), std::string::npos)
            << consoles.error.Text();
        EXPECT_NE(consoles.error.Text().find(" points cannot fit in the file"), std::string::npos);
    }
}

}  // namespace
