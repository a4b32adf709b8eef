// A path: control points (position and speed in percent) and the polyline
// computed from them, straight or smoothed by corner cutting, open or
// closed, with the distance along it at every computed point. Edits only mark
// the polyline stale; it is computed again once, on the next read, so that a
// path built a point at a time costs time in proportion to its points. A
// point appended to a path whose polyline is up to date extends it (a smooth
// one remakes only its last corners), so that reading its length after every
// point costs no more. Points whose coordinates or speed are not finite are
// refused, as are shifts, rotations and scales that would make one; lengths
// past the floats are held at the largest float.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PathPoint {
    float x, y, speed;
};

struct PathComputedPoint {
    float x, y, speed, l;
};

constexpr int32_t PATH_KIND_STRAIGHT = 0;
constexpr int32_t PATH_KIND_SMOOTH = 1;
constexpr int32_t PATH_PRECISION_DEFAULT = 4;
constexpr int32_t PATH_PRECISION_MAX = 8;

class CPath {
public:
    int32_t AddPoint(float x, float y, float speed);
    void InsertPoint(int32_t index, float x, float y, float speed);
    void ChangePoint(int32_t index, float x, float y, float speed);
    void DeletePoint(int32_t index);
    void Clear();
    void Append(const CPath* other);
    void Assign(const CPath* other);

    void SetKind(int32_t kind);
    void SetClosed(bool value);
    void SetPrecision(int32_t value);
    int32_t GetKind() const { return kind; }
    bool GetClosed() const { return closed; }
    int32_t GetPrecision() const { return precision; }
    int32_t GetCount() const { return int32_t(control.size()); }
    float GetLength() const
    {
        Refresh();
        return length;
    }
    // A shared point of zeros outside the control points.
    const PathPoint& GetControlPoint(int32_t index) const;
    int32_t GetComputedCount() const
    {
        Refresh();
        return int32_t(computed.size());
    }
    const PathComputedPoint& GetComputedPoint(int32_t index) const
    {
        Refresh();
        return computed[size_t(index)];
    }

    // The point at t in [0, 1] along the polyline; (0, 0) at speed 100 on an empty path.
    PathPoint GetPosition(float t) const;
    float GetX(float t) const { return GetPosition(t).x; }
    float GetY(float t) const { return GetPosition(t).y; }
    float GetSpeed(float t) const { return GetPosition(t).speed; }

    // The middle of the control points' bounding box; (0, 0) without points.
    void GetCentre(float* x, float* y) const;
    void Shift(float dx, float dy);
    void Rotate(float degrees);
    void Scale(float xscale, float yscale);
    void Mirror();
    void Flip();
    void Reverse();

    // A line strip of one vertex per 4 pixels of length, in the draw colour;
    // a very long path gets a bounded number of vertices, further apart.
    void Draw(float x, float y, bool absolute) const;

    // Kind, closed, precision and the control points of a PATH record, held
    // as the setters hold them: a kind other than 0 or 1 is straight (0), a
    // precision past 8 is 8, and points that are not finite are left out.
    void LoadFromRecord(uint32_t recordKind, bool recordClosed, uint32_t recordPrecision, const PathPoint* points,
                        int32_t count);

    // The polyline is computed again before the next read.
    void Recompute() { stale = true; }

private:
    void Refresh() const
    {
        if (stale)
            Compute();
    }
    void Compute() const;
    void ComputeStraight() const;
    void ComputeSmooth() const;
    void AddComputed(const PathPoint& point) const;
    // After a point appended to an up-to-date polyline. The Extend forms
    // give the first computed point they changed.
    void ExtendComputed();
    size_t ExtendStraight();
    size_t ExtendSmooth();
    // The distances along the polyline from its point `from` on, and the length.
    void ComputeLengths(size_t from) const;
    // The points of a transformation, unless one is not finite: a shift,
    // rotation or scale by a value that is not, or that takes a point past
    // the floats, leaves the path as it was.
    void TakeTransformed(std::vector<PathPoint> points);
    // Applies a map to every control point about the centre, then recomputes.
    template <typename Map>
    void TransformAboutCentre(Map map);

    std::vector<PathPoint> control;
    mutable std::vector<PathComputedPoint> computed;
    int32_t kind = PATH_KIND_STRAIGHT;
    bool closed = true;
    int32_t precision = PATH_PRECISION_DEFAULT;
    mutable float length = 0.0f;
    mutable bool stale = false;
};
