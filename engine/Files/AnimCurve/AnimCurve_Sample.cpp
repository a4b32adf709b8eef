// The sample cache of a channel: linear points, a centripetal Catmull-Rom
// spline (Barry-Goldman pyramid) or cubic beziers, and evaluation by binary
// search and one interpolation.
#include <cmath>

#include "Files/AnimCurve/AnimCurve.h"
#include "Platform/Console.h"

namespace {

// The smooth sampling's control points, grown to the largest point count plus two.
std::vector<CurveSample> g_SampleScratch;

// A zero distance would make two knots equal and the weights infinite.
constexpr float kMinKnotDistanceSquared = 0.0001f;

double KnotSpacing(const CurveSample& a, const CurveSample& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    float squared = dx * dx + dy * dy;
    if (squared == 0.0f)
        squared = kMinKnotDistanceSquared;
    return std::pow(std::sqrt(double(squared)), 0.5);
}

// ((tb - t) a + (t - ta) b) / (tb - ta), the weights in double, rounded to float.
CurveSample Blend(const CurveSample& a, const CurveSample& b, double ta, double tb, double t)
{
    const double wa = (tb - t) / (tb - ta);
    const double wb = (t - ta) / (tb - ta);
    return {float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y)};
}

void SampleLinear(const std::vector<CCurvePoint*>& points, std::vector<CurveSample>& cache)
{
    for (const CCurvePoint* point : points)
        cache.push_back({point->posx, point->value});
}

// One segment from p[1] to p[2], p[0] and p[3] the points around it.
void SampleSmoothSegment(const CurveSample* p, int32_t iterations, bool clampX, float range, float smallest,
                         std::vector<CurveSample>& cache)
{
    const double t0 = 0.0;
    const double t1 = t0 + KnotSpacing(p[0], p[1]);
    const double t2 = t1 + KnotSpacing(p[1], p[2]);
    const double t3 = t2 + KnotSpacing(p[2], p[3]);
    float previousX = p[1].x;
    for (int32_t j = 0; j < iterations; ++j) {
        const double t = t1 + j * (t2 - t1) / iterations;
        const CurveSample a1 = Blend(p[0], p[1], t0, t1, t);
        const CurveSample a2 = Blend(p[1], p[2], t1, t2, t);
        const CurveSample a3 = Blend(p[2], p[3], t2, t3, t);
        const CurveSample b1 = Blend(a1, a2, t0, t2, t);
        const CurveSample b2 = Blend(a2, a3, t1, t3, t);
        const CurveSample c = Blend(b1, b2, t1, t2, t);
        float x = c.x;
        if (clampX) {
            if (x < previousX)
                x = previousX;
            if (x > p[2].x)
                x = p[2].x;
            previousX = x;
        }
        cache.push_back({x, c.y * range + smallest});
    }
}

void AppendLastPoint(const std::vector<CCurvePoint*>& points, std::vector<CurveSample>& cache)
{
    cache.push_back({points.back()->posx, points.back()->value});
}

void SampleSmooth(const std::vector<CCurvePoint*>& points, int32_t iterations, bool closed, bool clampX, bool normalise,
                  std::vector<CurveSample>& cache)
{
    const size_t n = points.size();
    if (n < 2) {
        g_pDebugConsole->Output("Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required");
        return;
    }
    float smallest = 0.0f;
    float range = 1.0f;
    if (normalise) {
        float largest = points[0]->value;
        smallest = points[0]->value;
        for (const CCurvePoint* point : points) {
            if (point->value < smallest)
                smallest = point->value;
            if (point->value > largest)
                largest = point->value;
        }
        if (largest - smallest > 1.0f)
            range = largest - smallest;
    }
    if (g_SampleScratch.size() < n + 2)
        g_SampleScratch.resize(n + 2);
    CurveSample* scratch = g_SampleScratch.data();
    const float scale = 1.0f / range;
    for (size_t i = 0; i < n; ++i)
        scratch[i + 1] = {points[i]->posx, (points[i]->value - smallest) * scale};
    scratch[0] = scratch[1];
    scratch[n + 1] = scratch[n];
    for (size_t segment = 0; segment + 1 < n; ++segment)
        SampleSmoothSegment(scratch + segment, iterations, clampX, range, smallest, cache);
    if (!closed)
        AppendLastPoint(points, cache);
}

void SampleBezier(const std::vector<CCurvePoint*>& points, int32_t iterations, std::vector<CurveSample>& cache)
{
    if (points.size() < 2) {
        g_pDebugConsole->Output("Cannot evaluate bezier animation curve, a minimum of 2 points is required");
        return;
    }
    const int64_t steps = 2 * int64_t(iterations);
    const float dt = 1.0f / float(steps);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const CCurvePoint& p = *points[i];
        const CCurvePoint& q = *points[i + 1];
        const float c1x = p.posx + p.outDx;
        const float c1y = p.value + p.outDy;
        const float c2x = q.posx + q.inDx;
        const float c2y = q.value + q.inDy;
        for (int64_t j = 0; j < steps; ++j) {
            const float t = float(j) * dt;
            const float u = 1.0f - t;
            const float w0 = u * u * u;
            const float w1 = 3.0f * u * u * t;
            const float w2 = 3.0f * u * t * t;
            const float w3 = t * t * t;
            cache.push_back(
                {w0 * p.posx + w1 * c1x + w2 * c2x + w3 * q.posx, w0 * p.value + w1 * c1y + w2 * c2y + w3 * q.value});
        }
    }
    AppendLastPoint(points, cache);
}

// The sample before x: low = 0, high = count - 1, probe = high / 2, and
// while the probe differs from low, a sample at or below x moves low, any
// other high, and the probe goes to the middle. Samples out of x order
// give the result of this search on that order.
int32_t FindInOrder(const std::vector<CurveSample>& cache, float x)
{
    int32_t low = 0;
    int32_t high = int32_t(cache.size()) - 1;
    int32_t probe = high / 2;
    while (probe != low) {
        if (cache[size_t(probe)].x <= x)
            low = probe;
        else
            high = probe;
        probe = (low + high) / 2;
    }
    return probe;
}

// The same answer on samples in ascending x: the last of samples 0 to
// count - 2 at or below x, or 0. Its steps depend only on the count and
// its moves are selects, so evaluations in a row overlap.
int32_t FindAscending(const std::vector<CurveSample>& cache, float x)
{
    const CurveSample* base = cache.data();
    size_t length = cache.size() - 1;
    while (length > 1) {
        const size_t half = length / 2;
        base = base[half].x <= x ? base + half : base;
        length -= half;
    }
    return int32_t(base - cache.data());
}

bool IsAscending(const std::vector<CurveSample>& cache)
{
    for (size_t i = 1; i < cache.size(); ++i) {
        if (!(cache[i - 1].x <= cache[i].x))
            return false;
    }
    return true;
}

}  // namespace

bool CAnimCurveChannel::NeedsRebuild()
{
    if (cache.empty())
        return true;
    if (syncStamp >= g_SequenceChangeCounter)
        return false;
    bool changed = false;
    for (CCurvePoint* point : points) {
        if (point->HasChangedSince(changeStamp)) {
            changed = true;
            break;
        }
    }
    syncStamp = g_SequenceChangeCounter;
    return changed;
}

void CAnimCurveChannel::RebuildCache(bool closed, bool clampX, bool normalise)
{
    cache.clear();
    switch (type) {
    case ANIMCURVE_SMOOTH:
        SampleSmooth(points, iterations, closed, clampX, normalise, cache);
        break;
    case ANIMCURVE_BEZIER:
        SampleBezier(points, iterations, cache);
        break;
    default:
        SampleLinear(points, cache);
        break;
    }
    cacheAscending = IsAscending(cache);
    for (const CCurvePoint* point : points) {
        if (point->changeStamp > changeStamp)
            changeStamp = point->changeStamp;
    }
}

void CAnimCurveChannel::RefreshCache()
{
    // The usual case, without a call: nothing changed since the last look.
    if (!cache.empty() && syncStamp >= g_SequenceChangeCounter)
        return;
    if (!NeedsRebuild())
        return;
    RebuildCache(false, true, true);
    TakeNewStamp();
}

float CAnimCurveChannel::Evaluate(float x)
{
    RefreshCache();
    if (cache.size() < 2)
        return cache.empty() ? 0.0f : cache[0].y;
    x = x < 0.0f ? 0.0f : x;
    x = x > 1.0f ? 1.0f : x;
    const int32_t at = cacheAscending ? FindAscending(cache, x) : FindInOrder(cache, x);
    const CurveSample& a = cache[size_t(at)];
    const CurveSample& b = cache[size_t(at) + 1];
    if (a.x == b.x)
        return a.y;
    return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
}

void CAnimCurve::SampleChannelInto(int32_t channel, std::vector<CurveSample>& row, float xOffset, float xScale,
                                   float valueScale)
{
    if (channel < 0 || size_t(channel) >= channels.size())
        return;
    CAnimCurveChannel* source = channels[size_t(channel)];
    source->RefreshCache();
    for (const CurveSample& sample : source->cache)
        row.push_back({xScale * sample.x + xOffset, valueScale * sample.y});
}
