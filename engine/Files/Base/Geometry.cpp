/*
 * Works out distances, directions, vector components, normalised dot products and angle
 * differences in single precision. Angles are in degrees and are converted to radians only for the
 * trigonometric calls; the y axis points down, which is why signs are flipped where angles meet y.
 */
#include "Files/Base/Geometry.h"

#include <cmath>

namespace {

constexpr float kGeometryPi = 3.1415927f;
constexpr float kHalfTurn = 180.0f;

// A value within 1e-4 beyond an integer (away from zero) becomes that integer.
float SnapToIntegral(float v)
{
    float integral;
    const float fraction = std::modf(v, &integral);
    return std::fabs(fraction) < 1e-4f ? integral : v;
}

}  // namespace

float Geometry_PointDistance(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

float Geometry_PointDistance3D(float x1, float y1, float z1, float x2, float y2, float z2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float dz = z2 - z1;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Geometry_PointDirection(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    // A vertical line is answered exactly without atan2, and two equal points give 0.
    if (dx == 0.0f) {
        if (dy > 0.0f)
            return 270.0f;
        return dy < 0.0f ? 90.0f : 0.0f;
    }
    const float a = std::atan2(dy, dx) * kHalfTurn / kGeometryPi;
    // Turns the downward-y angle into a counter-clockwise one: toward (1, 1) atan2 gives 45, so
    // the result is 315, and toward (1, -1) it gives -45, so 45.
    return a <= 0.0f ? -a : 360.0f - a;
}

float Geometry_LengthDirX(float length, float direction)
{
    // The cosine of 90 degrees is not quite 0 in floats; snapping removes the tiny remainder.
    return SnapToIntegral(length * std::cos(direction * kGeometryPi / kHalfTurn));
}

float Geometry_LengthDirY(float length, float direction)
{
    return SnapToIntegral(-(length * std::sin(direction * kGeometryPi / kHalfTurn)));
}

float Geometry_DotNormalised(float x1, float y1, float x2, float y2)
{
    const float lengthA = std::sqrt(x1 * x1 + y1 * y1);
    const float lengthB = std::sqrt(x2 * x2 + y2 * y2);
    // A vector of length zero makes this 0 / 0, which is NaN.
    return (x1 * x2 + y1 * y2) / (lengthB * lengthA);
}

float Geometry_DotNormalised3D(float x1, float y1, float z1, float x2, float y2, float z2)
{
    const float lengthA = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1);
    const float lengthB = std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
    return (x1 * x2 + y1 * y2 + z1 * z2) / (lengthB * lengthA);
}

float Geometry_AngleDifference(float a, float b)
{
    const float d = a - b;
    // The inner fmod lies between -360 and 360, so adding 540 makes it positive before the outer
    // one. For 10 and 350: -340 + 540 = 200, less 180 is 20.
    return std::fmod(std::fmod(d, 360.0f) + 540.0f, 360.0f) - kHalfTurn;
}
