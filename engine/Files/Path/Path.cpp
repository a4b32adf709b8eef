#include "Files/Path/Path.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr float kPathPi = 3.1415927f;
constexpr float kPathMinLegSquared = 16.0f;

const PathPoint g_PathZeroPoint = {0.0f, 0.0f, 0.0f};

// Halves first where the sum passes the floats.
float Path_Half(float a, float b)
{
    const float half = (a + b) / 2.0f;
    return std::isinf(half) ? a / 2.0f + b / 2.0f : half;
}

PathPoint Path_Mid(const PathPoint& a, const PathPoint& b)
{
    return {Path_Half(a.x, b.x), Path_Half(a.y, b.y), Path_Half(a.speed, b.speed)};
}

float Path_SquaredDistance(const PathPoint& a, const PathPoint& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// A point's distance along the polyline, after the one before it. A leg
// whose square passes the floats is measured wide, and a distance past them
// is held at the largest float, so that every length stays a number.
float Path_LengthTo(const PathComputedPoint& previous, float x, float y)
{
    const float dx = x - previous.x;
    const float dy = y - previous.y;
    const float l = previous.l + std::sqrt(dx * dx + dy * dy);
    if (std::isfinite(l))
        return l;
    const double wide = double(previous.l) + std::hypot(double(x) - previous.x, double(y) - previous.y);
    return float(std::min(wide, double(FLT_MAX)));
}

// The point a fraction f of the way from p to q; worked wide where the
// span between them passes the floats.
PathPoint Path_Between(const PathComputedPoint& p, const PathComputedPoint& q, float f)
{
    const PathPoint at = {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.speed + (q.speed - p.speed) * f};
    if (std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.speed))
        return at;
    auto between = [f](double a, double b) { return float(a + (b - a) * f); };
    return {between(p.x, q.x), between(p.y, q.y), between(p.speed, q.speed)};
}

// Adds the inner points of the quadratic corner s-m-e in order along it.
template <typename Add>
void Path_Subdivide(int32_t depth, const PathPoint& s, const PathPoint& m, const PathPoint& e, const Add& add)
{
    if (depth <= 0)
        return;
    const PathPoint q = {s.x / 4.0f + m.x / 2.0f + e.x / 4.0f, s.y / 4.0f + m.y / 2.0f + e.y / 4.0f,
                         s.speed / 4.0f + m.speed / 2.0f + e.speed / 4.0f};
    if (Path_SquaredDistance(m, s) > kPathMinLegSquared)
        Path_Subdivide(depth - 1, s, Path_Mid(s, m), q, add);
    add(q);
    if (Path_SquaredDistance(m, e) > kPathMinLegSquared)
        Path_Subdivide(depth - 1, q, Path_Mid(m, e), e, add);
}

// Corner i of the first n points, taken round: the curve from the middle of
// the leg into point i + 1 to the middle of the leg out of it.
template <typename Add>
void Path_Corner(const std::vector<PathPoint>& control, int32_t n, int32_t i, int32_t depth, const Add& add)
{
    const PathPoint& a = control[size_t(i % n)];
    const PathPoint& b = control[size_t((i + 1) % n)];
    const PathPoint& c = control[size_t((i + 2) % n)];
    Path_Subdivide(depth, Path_Mid(a, b), b, Path_Mid(b, c), add);
}

// A point that is not finite would make every length and position along
// the path not a number.
bool Path_Finite(float x, float y, float speed)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(speed);
}

}  // namespace

int32_t CPath::AddPoint(float x, float y, float speed)
{
    const int32_t index = GetCount();
    InsertPoint(index, x, y, speed);
    return index;
}

void CPath::InsertPoint(int32_t index, float x, float y, float speed)
{
    if (index < 0 || index > GetCount() || !Path_Finite(x, y, speed))
        return;
    const bool appended = index == GetCount();
    control.insert(control.begin() + index, PathPoint{x, y, speed});
    if (appended && !stale)
        ExtendComputed();
    else
        Recompute();
}

void CPath::ChangePoint(int32_t index, float x, float y, float speed)
{
    if (index < 0 || index >= GetCount() || !Path_Finite(x, y, speed))
        return;
    control[size_t(index)] = {x, y, speed};
    Recompute();
}

void CPath::DeletePoint(int32_t index)
{
    if (index < 0 || index >= GetCount())
        return;
    control.erase(control.begin() + index);
    Recompute();
}

void CPath::Clear()
{
    control = {};
    computed = {};
    length = 0.0f;
    stale = false;
}

void CPath::Append(const CPath* other)
{
    if (!other || other->control.empty())
        return;
    const std::vector<PathPoint> source = other->control;
    control.insert(control.end(), source.begin(), source.end());
    Recompute();
}

void CPath::Assign(const CPath* other)
{
    if (!other || other == this)
        return;
    kind = other->kind;
    closed = other->closed;
    precision = other->precision;
    control = other->control;
    Recompute();
}

void CPath::SetKind(int32_t value)
{
    kind = uint32_t(value) <= 1u ? value : PATH_KIND_STRAIGHT;
    Recompute();
}

void CPath::SetClosed(bool value)
{
    closed = value;
    Recompute();
}

void CPath::SetPrecision(int32_t value)
{
    precision = std::clamp(value, 0, PATH_PRECISION_MAX);
    Recompute();
}

const PathPoint& CPath::GetControlPoint(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return g_PathZeroPoint;
    return control[size_t(index)];
}

void CPath::LoadFromRecord(uint32_t recordKind, bool recordClosed, uint32_t recordPrecision, const PathPoint* points,
                           int32_t count)
{
    kind = recordKind <= 1u ? int32_t(recordKind) : PATH_KIND_STRAIGHT;
    closed = recordClosed;
    precision = int32_t(std::min(recordPrecision, uint32_t(PATH_PRECISION_MAX)));
    control.clear();
    control.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        if (Path_Finite(points[i].x, points[i].y, points[i].speed))
            control.push_back(points[i]);
    }
    Recompute();
}

void CPath::Compute() const
{
    stale = false;
    computed.clear();
    if (kind == PATH_KIND_SMOOTH)
        ComputeSmooth();
    else
        ComputeStraight();
    ComputeLengths(0);
}

void CPath::AddComputed(const PathPoint& point) const
{
    computed.push_back({point.x, point.y, point.speed, 0.0f});
}

// A point appended to a polyline that is up to date extends it as computing
// it whole would, remaking only what the new point changes: the closing
// point of a closed polyline, the last point of an open one, and the corners
// of a smooth one that reach the new point or go round to the start.
void CPath::ExtendComputed()
{
    ComputeLengths(kind == PATH_KIND_SMOOTH ? ExtendSmooth() : ExtendStraight());
}

size_t CPath::ExtendStraight()
{
    if (closed && !computed.empty())
        computed.pop_back();
    const size_t from = computed.size();
    AddComputed(control.back());
    if (closed)
        AddComputed(control.front());
    return from;
}

size_t CPath::ExtendSmooth()
{
    const int32_t n = GetCount();
    const auto add = [this](const PathPoint& point) { AddComputed(point); };
    if (!closed) {
        // The first point, corners 0 to n - 3, the last point.
        if (computed.empty())
            AddComputed(control.front());
        else
            computed.pop_back();
        const size_t from = computed.size();
        if (n >= 3)
            Path_Corner(control, n, n - 3, precision, add);
        AddComputed(control.back());
        return from;
    }
    // Corners 0 to n - 1 and the first point again; of the n - 1 points
    // before, the corners from n - 3 on went round to the start.
    const int32_t first = std::max(0, n - 3);
    size_t dropped = computed.empty() ? 0 : 1;
    for (int32_t i = first; i < n - 1; ++i)
        Path_Corner(control, n - 1, i, precision, [&dropped](const PathPoint&) { ++dropped; });
    computed.resize(computed.size() - dropped);
    const size_t from = computed.size();
    for (int32_t i = first; i < n; ++i)
        Path_Corner(control, n, i, precision, add);
    if (!computed.empty())
        computed.push_back(computed.front());
    return from;
}

void CPath::ComputeStraight() const
{
    for (const PathPoint& point : control)
        AddComputed(point);
    if (closed && !control.empty())
        AddComputed(control.front());
}

void CPath::ComputeSmooth() const
{
    const int32_t n = GetCount();
    if (n < 1)
        return;
    if (!closed)
        AddComputed(control.front());
    const int32_t corners = closed ? n : n - 2;
    const auto add = [this](const PathPoint& point) { AddComputed(point); };
    for (int32_t i = 0; i < corners; ++i)
        Path_Corner(control, n, i, precision, add);
    if (!closed) {
        AddComputed(control.back());
        return;
    }
    // Corners that added nothing leave nothing to close.
    if (!computed.empty())
        computed.push_back(computed.front());
}

void CPath::ComputeLengths(size_t from) const
{
    if (from == 0 && !computed.empty())
        computed[0].l = 0.0f;
    for (size_t i = std::max<size_t>(from, 1); i < computed.size(); ++i)
        computed[i].l = Path_LengthTo(computed[i - 1], computed[i].x, computed[i].y);
    length = computed.empty() ? 0.0f : computed.back().l;
}

PathPoint CPath::GetPosition(float t) const
{
    Refresh();
    const int32_t count = GetComputedCount();
    if (count == 0)
        return {0.0f, 0.0f, 100.0f};
    const PathComputedPoint& first = computed.front();
    if (count == 1 || length == 0.0f)
        return {first.x, first.y, first.speed};
    t = std::clamp(t, 0.0f, 1.0f);
    if (t == 0.0f)
        return {first.x, first.y, first.speed};
    if (t == 1.0f)
        return {computed.back().x, computed.back().y, computed.back().speed};
    const float l = length * t;
    // The segment: the last one unless l falls short of an earlier segment's end.
    int32_t b = count - 2;
    const auto end = computed.begin() + (count - 1);
    const auto found = std::upper_bound(computed.begin() + 1, end, l,
                                        [](float value, const PathComputedPoint& p) { return value < p.l; });
    if (found != end)
        b = int32_t(found - computed.begin()) - 1;
    const PathComputedPoint& p = computed[size_t(b)];
    const PathComputedPoint& q = computed[size_t(b) + 1];
    const float d = q.l - p.l;
    if (d == 0.0f)
        return {p.x, p.y, p.speed};
    return Path_Between(p, q, (l - p.l) / d);
}

void CPath::GetCentre(float* x, float* y) const
{
    *x = 0.0f;
    *y = 0.0f;
    if (control.empty())
        return;
    float minX = 1e8f, minY = 1e8f, maxX = -1e8f, maxY = -1e8f;
    for (const PathPoint& point : control) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    *x = Path_Half(minX, maxX);
    *y = Path_Half(minY, maxY);
}

void CPath::TakeTransformed(std::vector<PathPoint> points)
{
    for (const PathPoint& point : points)
        if (!Path_Finite(point.x, point.y, point.speed))
            return;
    control = std::move(points);
    Recompute();
}

template <typename Map>
void CPath::TransformAboutCentre(Map map)
{
    float cx, cy;
    GetCentre(&cx, &cy);
    std::vector<PathPoint> points = control;
    for (PathPoint& point : points) {
        float px = point.x - cx;
        float py = point.y - cy;
        map(&px, &py);
        point.x = px + cx;
        point.y = py + cy;
    }
    TakeTransformed(std::move(points));
}

void CPath::Shift(float dx, float dy)
{
    std::vector<PathPoint> points = control;
    for (PathPoint& point : points) {
        point.x += dx;
        point.y += dy;
    }
    TakeTransformed(std::move(points));
}

void CPath::Rotate(float degrees)
{
    const float a = degrees * kPathPi / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    TransformAboutCentre([c, s](float* px, float* py) {
        const float rx = c * *px + s * *py;
        const float ry = c * *py - s * *px;
        *px = rx;
        *py = ry;
    });
}

void CPath::Scale(float xscale, float yscale)
{
    TransformAboutCentre([xscale, yscale](float* px, float* py) {
        *px *= xscale;
        *py *= yscale;
    });
}

void CPath::Mirror()
{
    TransformAboutCentre([](float* px, float*) { *px = -*px; });
}

void CPath::Flip()
{
    TransformAboutCentre([](float*, float* py) { *py = -*py; });
}

void CPath::Reverse()
{
    if (GetCount() < 2)
        return;
    std::reverse(control.begin(), control.end());
    Recompute();
}
