/*
 * Turns a camera's matrices into the state that drawing uses: the view area in room units, the
 * view bounds and the current view and projection. Apply rebuilds a dirty view first, because the
 * area is read from the inverse matrices. The y flip goes into a copy, so the camera's own
 * projection stays as set.
 */
#include <algorithm>
#include <cmath>

#include "Files/Camera/Camera.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Room/Room.h"

CameraViewArea g_CameraViewArea = {};

namespace {

struct Point3 {
    float x, y, z;
};

// The room point of a clip-space point (x, y, 0, 1).
Point3 ClipToRoom(const Matrix& inverse, float x, float y)
{
    // With z 0 and w 1, row 2 drops out and row 3 is the translation. Nothing is divided by w, so
    // the inverse must be free of perspective.
    return {x * inverse.m[0][0] + y * inverse.m[1][0] + inverse.m[3][0],
            x * inverse.m[0][1] + y * inverse.m[1][1] + inverse.m[3][1],
            x * inverse.m[0][2] + y * inverse.m[1][2] + inverse.m[3][2]};
}

Point3 Difference(const Point3& a, const Point3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Length(const Point3& v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    return squared > 0.0f ? std::sqrt(squared) : 0.0f;
}

CameraViewArea AreaFromInverse(const Matrix& inverse, const Matrix& inverseView)
{
    const Point3 across = Difference(ClipToRoom(inverse, 1.0f, 0.0f), ClipToRoom(inverse, -1.0f, 0.0f));
    const Point3 up = Difference(ClipToRoom(inverse, 0.0f, 1.0f), ClipToRoom(inverse, 0.0f, -1.0f));
    CameraViewArea area;
    area.width = Length(across);
    area.height = Length(up);
    area.x = inverseView.m[3][0] - area.width * 0.5f;
    area.y = inverseView.m[3][1] - area.height * 0.5f;
    area.angle = 0.0f;
    if (area.height > 0.0f) {
        // Rounding can push the ratio just past 1, where acos gives NaN. acos covers half a turn,
        // and a negative up.x picks the other half: up (-1, 0) gives 90 degrees, then 270.
        float angle = std::acos(std::clamp(up.y / area.height, -1.0f, 1.0f));
        if (up.x / area.height < 0.0f)
            angle = 6.2831855f - angle;
        area.angle = angle * 360.0f / 6.2831855f;
    }
    return area;
}

}  // namespace

void CCamera::Apply()
{
    if (viewDirty)
        RebuildView();
    // Nonzero here means a perspective projection, for which AreaFromInverse does not hold; the
    // whole room is taken instead.
    if (projectionMatrix.m[2][3] != 0.0f) {
        const bool running = Room_Current != nullptr;
        g_CameraViewArea = {0.0f, 0.0f, running ? float(Room_Current->width) : 1.0f,
                            running ? float(Room_Current->height) : 1.0f, 0.0f};
    } else {
        g_CameraViewArea = AreaFromInverse(inverseViewProjection, inverseView);
    }
    const CameraViewArea& area = g_CameraViewArea;
    Graphics_SetViewBounds(area.x, area.y, area.width, area.height, area.angle);
    Matrix projection;
    GetAppliedProjMat(&projection);
    Matrix_SetViewProjection(nullptr, &viewMatrix, &projection);
}

// Room y grows downwards on the screen.
void CCamera::GetAppliedProjMat(Matrix* out) const
{
    Matrix flip;
    Matrix_Identity(&flip);
    flip.m[1][1] = -1.0f;
    Matrix_Multiply(out, projectionMatrix, flip);
}
