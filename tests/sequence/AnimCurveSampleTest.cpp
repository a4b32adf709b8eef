// Channels sample their points once per change and evaluate by search and
// interpolation: linear, smooth (centripetal Catmull-Rom) and bezier.
#include <algorithm>
#include <cmath>

#include "tests/sequence/SequenceTestSupport.h"

namespace {

using AnimCurveSamples = SequenceTest;

// One probe of a channel: Evaluate(x) must come within 1e-4 of value. On the line from (0, 0) to
// (1, 10), x 0.25 gives 2.5, while x -1 and 2 lie outside the points and give the end values 0 and
// 10.
struct Evaluation {
    float x;
    float value;
};

struct SampleCase {
    const char* name;
    int32_t type;
    // Counts for the curved types only: a smooth curve of three points at 16 iterations holds 2 *
    // 16 + 1 = 33 samples, while a linear one keeps one sample per point.
    int32_t iterations;
    std::vector<std::pair<float, float>> points;
    // The exact size of the cache once the evaluations have run.
    size_t samples;
    std::vector<Evaluation> evaluations;
};

// Points are listed in ascending x, equal ones allowed, because the test body requires the samples
// to be in that order.
const SampleCase kSampleCases[] = {
    {"LinearInterpolatesAndClamps", ANIMCURVE_LINEAR, 16, {{0, 0}, {1, 10}}, 2, {{0.25f, 2.5f}, {-1, 0}, {2, 10}}},
    {"LinearPointsSharingXGiveTheFirstValue",
     ANIMCURVE_LINEAR,
     16,
     {{0.5f, 3}, {0.5f, 7}},
     2,
     {{0, 3}, {0.5f, 3}, {1, 3}}},
    {"OneLinearPointGivesItsValue", ANIMCURVE_LINEAR, 16, {{0.5f, 4}}, 1, {{0, 4}, {1, 4}}},
    {"NoPointsGiveZero", ANIMCURVE_LINEAR, 16, {}, 0, {{0.5f, 0}}},
    {"AnyOtherTypeIsLinear", 7, 16, {{0, 0}, {1, 10}}, 2, {{0.5f, 5}}},
    {"SmoothPassesThroughItsPoints",
     ANIMCURVE_SMOOTH,
     16,
     {{0, 0}, {0.5f, 40}, {1, 0}},
     33,
     {{0, 0}, {0.5f, 40}, {1, 0}}},
    {"SmoothWithoutIterationsKeepsTheLastPoint", ANIMCURVE_SMOOTH, 0, {{0, 0}, {1, 5}}, 1, {{0, 5}}},
    {"BezierWithoutHandlesFollowsTheLine",
     ANIMCURVE_BEZIER,
     16,
     {{0, 0}, {1, 10}},
     33,
     {{0.3f, 3}, {0.77f, 7.7f}, {1, 10}}},
};

class AnimCurveSampleCases : public SequenceTest, public ::testing::WithParamInterface<SampleCase> { };

TEST_P(AnimCurveSampleCases, SampleAndEvaluate)
{
    const SampleCase& c = GetParam();
    CAnimCurveChannel* channel = NewChannel(c.type, c.iterations, c.points);
    // Evaluating comes before the cache checks because it is what fills the cache, so a case needs
    // at least one evaluation.
    for (const Evaluation& e : c.evaluations)
        EXPECT_NEAR(channel->Evaluate(e.x), e.value, 1e-4f) << "at " << e.x;
    ASSERT_EQ(channel->cache.size(), c.samples);
    // Neighbours may share an x, as in the case with two points at 0.5, but may not step back.
    // Starting at 1 skips caches of no or one sample.
    for (size_t i = 1; i < channel->cache.size(); ++i)
        EXPECT_LE(channel->cache[i - 1].x, channel->cache[i].x) << "sample " << i;
    // back() is undefined on an empty vector, so the case without points stops here. The
    // comparison is exact: the last sample is the last point itself, even at zero iterations.
    if (!c.points.empty()) {
        EXPECT_EQ(channel->cache.back().x, c.points.back().first);
        EXPECT_EQ(channel->cache.back().y, c.points.back().second);
    }
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, AnimCurveSampleCases, ::testing::ValuesIn(kSampleCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(AnimCurveSamples, PointsOutOfOrderGiveTheSearchOnThatOrder)
{
    // The search probes samples 3 and 1 and stops at 0, whose neighbour shares its x.
    CAnimCurveChannel* channel = NewChannel(
        ANIMCURVE_LINEAR, 16, {{1, 0}, {1, 10}, {0.25f, 20}, {1, 30}, {0.75f, 40}, {1, 50}, {0.75f, 60}, {1, 70}});
    // Samples 3 and 1 both have x 1, above 0.5, so the search goes left each time and gives the
    // first value, 0. A scan for a pair around 0.5 could settle on samples 2 and 3 and give about
    // 23.3.
    EXPECT_EQ(channel->Evaluate(0.5f), 0.0f);
}

using Point2 = std::pair<double, double>;

// The centripetal Catmull-Rom point at fraction f of the segment from p[1]
// to p[2], in double; a zero distance between knots counts as 0.01.
Point2 CatmullRom(const Point2 (&p)[4], double f)
{
    double knots[4] = {0, 0, 0, 0};
    for (int i = 1; i < 4; ++i) {
        double squared = std::pow(p[i].first - p[i - 1].first, 2) + std::pow(p[i].second - p[i - 1].second, 2);
        knots[i] = knots[i - 1] + std::pow(squared == 0 ? 0.0001 : squared, 0.25);
    }
    // Fraction 0 falls on knots[1] and gives p[1]; fraction 1 falls on knots[2] and gives p[2].
    const double t = knots[1] + f * (knots[2] - knots[1]);
    auto lerp = [t](Point2 a, Point2 b, double ta, double tb) {
        return Point2{((tb - t) * a.first + (t - ta) * b.first) / (tb - ta),
                      ((tb - t) * a.second + (t - ta) * b.second) / (tb - ta)};
    };
    // Three lines through neighbouring points are blended into two curves and those into one.
    // Since t lies between knots[1] and knots[2], a1 and a3 extrapolate beyond their own knots.
    const Point2 a1 = lerp(p[0], p[1], knots[0], knots[1]);
    const Point2 a2 = lerp(p[1], p[2], knots[1], knots[2]);
    const Point2 a3 = lerp(p[2], p[3], knots[2], knots[3]);
    return lerp(lerp(a1, a2, knots[0], knots[2]), lerp(a2, a3, knots[1], knots[3]), knots[1], knots[2]);
}

TEST_F(AnimCurveSamples, SmoothSamplesFollowTheNormalisedCentripetalSpline)
{
    // Values span 40: the spline runs through them scaled to 0..1, with the
    // end points repeated.
    CAnimCurveChannel* channel = NewChannel(ANIMCURVE_SMOOTH, 4, {{0, 0}, {0.4f, 40}, {1, 10}});
    // Called only to fill the cache; its result doesn't matter.
    channel->Evaluate(0);
    ASSERT_EQ(channel->cache.size(), 9u);
    // Only y is scaled: 40 / 40 = 1 and 10 / 40 = 0.25. Repeating the ends gives both segments
    // four control points.
    const Point2 scaled[5] = {{0, 0}, {0, 0}, {0.4, 1}, {1, 0.25}, {1, 0.25}};
    for (int segment = 0; segment < 2; ++segment) {
        const Point2 p[4] = {scaled[segment], scaled[segment + 1], scaled[segment + 2], scaled[segment + 3]};
        double previousX = p[1].first;
        for (int j = 0; j < 4; ++j) {
            const auto [x, y] = CatmullRom(p, j / 4.0);
            // Holds x between the previous sample and the segment's end, so that a spline bending
            // backwards or overshooting still yields ascending samples.
            previousX = std::min(std::max(x, previousX), p[2].first);
            const CurveSample& sample = channel->cache[size_t(4 * segment + j)];
            EXPECT_NEAR(sample.x, previousX, 1e-4) << segment << "/" << j;
            // The lowest value is 0, so multiplying by the span of 40 undoes the scaling. It also
            // magnifies rounding, hence the wider tolerance than for x.
            EXPECT_NEAR(sample.y, y * 40, 1e-3) << segment << "/" << j;
        }
    }
    EXPECT_EQ(channel->cache[8].x, 1.0f);
    EXPECT_EQ(channel->cache[8].y, 10.0f);
}

TEST_F(AnimCurveSamples, TooFewPointsWriteTheirMessageAtEveryEvaluation)
{
    struct Case {
        int32_t type;
        const char* message;
    };
    for (const Case& c : {Case{ANIMCURVE_SMOOTH,
                               "Cannot evaluate catmull-rom animation curve, a minimum of 2 points is "
                               "required"},
                          Case{ANIMCURVE_BEZIER,
                               "Cannot evaluate bezier animation curve, a minimum of 2 points is "
                               "required"}}) {
        // Leaves only this type's messages for the comparison below.
        consoles.debug.Clear();
        CAnimCurveChannel* channel = NewChannel(c.type, 16, {{0.5f, 3}});
        EXPECT_EQ(channel->Evaluate(0.5f), 0.0f);
        EXPECT_EQ(channel->Evaluate(0.5f), 0.0f);
        EXPECT_TRUE(channel->cache.empty());
        // Two evaluations write the message twice, with nothing between.
        EXPECT_EQ(consoles.debug.Text(), std::string(c.message) + c.message);
    }
}

TEST_F(AnimCurveSamples, TheCacheIsRebuiltOncePerChange)
{
    CAnimCurveChannel* channel = NewChannel(ANIMCURVE_LINEAR, 16, {{0, 0}, {1, 10}});
    EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 5);
    // Taken after the first evaluation, so that the initial build is not mistaken for a later one.
    const int32_t stamp = channel->changeStamp;
    const int32_t counter = g_SequenceChangeCounter;
    EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 5);
    EXPECT_EQ(channel->changeStamp, stamp) << "no rebuild without a change";
    EXPECT_EQ(g_SequenceChangeCounter, counter);

    // Written through the member's setter, which stamps the point as changed. The middle of the
    // line then moves from 5 to 10.
    WriteMember(channel->points[1], "value", Real(20));
    EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 10);
    const int32_t rebuilt = channel->changeStamp;
    EXPECT_GT(rebuilt, stamp);
    EXPECT_GT(rebuilt, channel->points[1]->changeStamp) << "a later point change stays newer than the channel";
    EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 10);
    EXPECT_EQ(channel->changeStamp, rebuilt);
}

TEST_F(AnimCurveSamples, ACurveSamplesAChannelIntoACallersRow)
{
    auto* curve = new CAnimCurve();
    CAnimCurveChannel* channels[2] = {NewChannel(ANIMCURVE_LINEAR, 16, {{0, 0}, {1, 10}}),
                                      NewChannel(ANIMCURVE_LINEAR, 16, {{0, 1}, {0.5f, 2}, {1, 3}})};
    curve->SetChannels(channels, 2);
    // A sample already in the row shows that sampling appends and doesn't clear.
    std::vector<CurveSample> row = {{-1, -1}};
    curve->SampleChannelInto(1, row, 10, 20, 0.5f);
    // The curve has channels 0 and 1 only, so index 2 adds nothing.
    curve->SampleChannelInto(2, row, 10, 20, 0.5f);
    ASSERT_EQ(row.size(), 4u);
    // x becomes 10 + 20 * x and y is halved: the point (0.5, 2) lands at (20, 1).
    const float expected[4][2] = {{-1, -1}, {10, 0.5f}, {20, 1}, {30, 1.5f}};
    for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_FLOAT_EQ(row[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(row[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(channels[1]->NeedsRebuild(), false);
}

}  // namespace
