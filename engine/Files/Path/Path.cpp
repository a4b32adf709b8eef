#include "Files/Path/Path.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr float kPathPi = 3.1415927f;
// Deeper corners would only add points closer than a pixel; a precision read
// from the data file is kept but refines no further than this.
constexpr int32_t kPathMaxDepth = 16;
constexpr float kPathMinLegSquared = 16.0f;

const PathPoint g_PathZeroPoint = {0.0f, 0.0f, 0.0f};

PathPoint Path_Mid(const PathPoint& a, const PathPoint& b)
{
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f};
}

float Path_SquaredDistance(const PathPoint& a, const PathPoint& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// A point's distance along the polyline, after the one before it.
float Path_LengthTo(const PathComputedPoint& previous, float x, float y)
{
    const float dx = x - previous.x;
    const float dy = y - previous.y;
    return previous.l + std::sqrt(dx * dx + dy * dy);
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
    if (appended && kind != PATH_KIND_SMOOTH && !stale)
        AppendComputed(control.back());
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

void CPath::LoadFromRecord(int32_t recordKind, bool recordClosed, int32_t recordPrecision, const PathPoint* points,
                           int32_t count)
{
    kind = recordKind;
    closed = recordClosed;
    precision = recordPrecision;
    control.assign(points, points + count);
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
    ComputeLengths();
}

void CPath::AddComputed(const PathPoint& point) const
{
    computed.push_back({point.x, point.y, point.speed, 0.0f});
}

// A point appended to a straight polyline that is up to date extends it as
// computing it whole would: before the closing point of a closed one.
void CPath::AppendComputed(const PathPoint& point)
{
    if (closed && !computed.empty())
        computed.pop_back();
    const float l = computed.empty() ? 0.0f : Path_LengthTo(computed.back(), point.x, point.y);
    computed.push_back({point.x, point.y, point.speed, l});
    if (closed) {
        const PathComputedPoint& first = computed.front();
        computed.push_back({first.x, first.y, first.speed, Path_LengthTo(computed.back(), first.x, first.y)});
    }
    length = computed.back().l;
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
    const int32_t depth = std::min(precision, kPathMaxDepth);
    for (int32_t i = 0; i < corners; ++i) {
        const PathPoint& a = control[size_t(i % n)];
        const PathPoint& b = control[size_t((i + 1) % n)];
        const PathPoint& c = control[size_t((i + 2) % n)];
        Subdivide(depth, Path_Mid(a, b), b, Path_Mid(b, c));
    }
    if (!closed) {
        AddComputed(control.back());
        return;
    }
    // Corners that added nothing leave nothing to close.
    if (!computed.empty())
        computed.push_back(computed.front());
}

void CPath::Subdivide(int32_t depth, const PathPoint& s, const PathPoint& m, const PathPoint& e) const
{
    if (depth <= 0)
        return;
    const PathPoint q = {s.x / 4.0f + m.x / 2.0f + e.x / 4.0f, s.y / 4.0f + m.y / 2.0f + e.y / 4.0f,
                         s.speed / 4.0f + m.speed / 2.0f + e.speed / 4.0f};
    if (Path_SquaredDistance(m, s) > kPathMinLegSquared)
        Subdivide(depth - 1, s, Path_Mid(s, m), q);
    AddComputed(q);
    if (Path_SquaredDistance(m, e) > kPathMinLegSquared)
        Subdivide(depth - 1, q, Path_Mid(m, e), e);
}

void CPath::ComputeLengths() const
{
    length = 0.0f;
    if (computed.empty())
        return;
    computed[0].l = 0.0f;
    for (size_t i = 1; i < computed.size(); ++i)
        computed[i].l = Path_LengthTo(computed[i - 1], computed[i].x, computed[i].y);
    length = computed.back().l;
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
    const float f = (l - p.l) / d;
    return {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.speed + (q.speed - p.speed) * f};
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
    *x = (minX + maxX) / 2.0f;
    *y = (minY + maxY) / 2.0f;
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
