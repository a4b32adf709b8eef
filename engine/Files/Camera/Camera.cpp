/*
 * Keeps a camera's view and projection matrices in line with its 2-D rectangle and angle, and
 * moves that rectangle after a followed point. Storing either matrix derives its inverse, the
 * combined product and the 2-D flag, so the build methods need only make the two base matrices. A
 * plain change to the position, size or angle does not reach the matrices until RebuildView or a
 * build method runs. Script values share one path that stores them, keeps methods alive through a
 * proxy the collector can see, and then reports bad ones.
 */
#include "Files/Camera/Camera.h"

#include <algorithm>
#include <cmath>

#include "Files/Camera/Camera_GCProxy.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Room/Room.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Follows one axis: the view keeps the point a border's distance inside,
// or centres it when the borders meet.
float FollowAxis(float position, float size, float border, float point)
{
    if (2.0f * border >= size)
        return point - size * 0.5f;
    if (position > point - border)
        return point - border;
    // With size 100, border 20, position 0 and point 90, the far border is at 110, so the view
    // moves to 10.
    if (point + border > position + size)
        return point + border - size;
    return position;
}

float ClampToRoom(float position, float size, bool roomRunning, int32_t roomSize)
{
    position = std::max(0.0f, position);
    // The far edge is applied last and wins: a view 400 wide in a room of 300 ends at -100.
    if (roomRunning && size + position > float(roomSize))
        position = float(roomSize) - size;
    return position;
}

float LimitSpeed(float old, float wanted, float speed)
{
    // A speed of 0 therefore holds the view still, while a negative one lets it jump.
    if (speed < 0.0f)
        return wanted;
    if (old > wanted && old - wanted > speed)
        wanted = old - speed;
    if (wanted > old && wanted - old > speed)
        wanted = old + speed;
    return wanted;
}

}  // namespace

bool ScriptRef_Check(const RValue* value, const char* builtinName)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return true;
    case VALUE_OBJECT:
        if (value->obj && value->obj->IsMethod())
            return true;
        break;
    default:
        break;
    }
    Error_Print("%s :: invalid script reference", builtinName);
    return false;
}

CCamera::CCamera()
{
    Matrix* matrices[] = {&projectionMatrix,  &viewMatrix,  &viewProjectionMatrix,
                          &inverseProjection, &inverseView, &inverseViewProjection};
    for (Matrix* matrix : matrices)
        Matrix_Identity(matrix);
    RValue_SetReal(&beginScript, -1.0);
    RValue_SetReal(&endScript, -1.0);
    RValue_SetReal(&updateScript, -1.0);
}

CCamera::~CCamera()
{
    if (gcProxy)
        Camera_GCProxy_Release(gcProxy);
    RValue_Free(&beginScript);
    RValue_Free(&endScript);
    RValue_Free(&updateScript);
}

void CCamera::RecomputeProducts()
{
    Matrix_Multiply(&viewProjectionMatrix, viewMatrix, projectionMatrix);
    inverseViewProjection = viewProjectionMatrix;
    Matrix_Invert(&inverseViewProjection);
    UpdateIs2D();
}

void CCamera::SetViewMat(const Matrix& matrix)
{
    viewMatrix = matrix;
    inverseView = matrix;
    Matrix_Invert(&inverseView);
    RecomputeProducts();
}

void CCamera::SetProjMat(const Matrix& matrix)
{
    projectionMatrix = matrix;
    inverseProjection = matrix;
    Matrix_Invert(&inverseProjection);
    RecomputeProducts();
}

void CCamera::UpdateIs2D()
{
    const Matrix& p = projectionMatrix;
    const Matrix& v = viewMatrix;
    // Exact zeros are wanted: no perspective term, no skew, and no depth that varies with x or y.
    // A view turned about the z axis still counts as 2-D.
    is2D = p.m[2][3] == 0.0f && p.m[1][0] == 0.0f && p.m[2][0] == 0.0f && p.m[0][1] == 0.0f && p.m[2][1] == 0.0f &&
        p.m[0][2] == 0.0f && p.m[1][2] == 0.0f && v.m[0][2] == 0.0f && v.m[1][2] == 0.0f;
}

void CCamera::BuildOrthoView(float cx, float cy)
{
    const float r = -angle * kDegreesToRadians;
    Matrix view;
    Matrix projection;
    // The eye sits at -16000 and sees 32000 deep, so room depths from -16000 to 16000 are in
    // range. An angle of 0 gives the up vector (0, 1, 0).
    Matrix_BuildLookAt(&view, {cx, cy, CAMERA_EYE_Z}, {cx, cy, 0.0f}, {std::sin(r), std::cos(r), 0.0f});
    Matrix_BuildOrtho(&projection, viewWidth, viewHeight, 0.0f, CAMERA_FAR_Z);
    SetViewMat(view);
    SetProjMat(projection);
    viewDirty = false;
}

void CCamera::BuildPerspectiveView(float cx, float cy)
{
    const float r = -angle * kDegreesToRadians;
    Matrix view;
    Matrix projection;
    Matrix_BuildLookAt(&view, {cx, cy, -viewWidth}, {cx, cy, 0.0f}, {std::sin(r), std::cos(r), 0.0f});
    // A near plane 1 wide at distance 1, seen from viewWidth away, shows viewWidth at depth 0: 640
    // x 480 gives 1 x -0.75, which scales back to 640 across.
    Matrix_BuildPerspective(&projection, 1.0f, -(viewHeight / viewWidth), 1.0f, CAMERA_FAR_Z);
    SetViewMat(view);
    SetProjMat(projection);
    viewDirty = false;
}

void CCamera::RebuildView()
{
    const float cx = viewX + viewWidth * 0.5f;
    const float cy = viewY + viewHeight * 0.5f;
    if (projectionMatrix.m[2][3] == 0.0f)
        BuildOrthoView(cx, cy);
    else
        BuildPerspectiveView(cx, cy);
}

void CCamera::Follow(float instanceX, float instanceY)
{
    const float ix = std::floor(instanceX);
    const float iy = std::floor(instanceY);
    const bool roomRunning = Room_Current != nullptr;
    float x = FollowAxis(viewX, viewWidth, borderX, ix);
    float y = FollowAxis(viewY, viewHeight, borderY, iy);
    x = ClampToRoom(x, viewWidth, roomRunning, roomRunning ? Room_Current->width : 0);
    y = ClampToRoom(y, viewHeight, roomRunning, roomRunning ? Room_Current->height : 0);
    // The speed limit comes after the room clamp and is measured from the old position, so a slow
    // view can lie outside the room for some calls while it catches up.
    viewX = LimitSpeed(viewX, x, speedX);
    viewY = LimitSpeed(viewY, y, speedY);
    RebuildView();
}

// Takes the derived matrices as they are instead of recomputing them. The target, borders, speeds
// and scripts stay this camera's own.
void CCamera::CopyStateFrom(const CCamera& other)
{
    projectionMatrix = other.projectionMatrix;
    viewMatrix = other.viewMatrix;
    viewProjectionMatrix = other.viewProjectionMatrix;
    inverseProjection = other.inverseProjection;
    inverseView = other.inverseView;
    inverseViewProjection = other.inverseViewProjection;
    viewX = other.viewX;
    viewY = other.viewY;
    viewWidth = other.viewWidth;
    viewHeight = other.viewHeight;
    angle = other.angle;
}

// Stored before the check: a bad value is kept even when the report raises.
// A method is kept alive by the proxy, which is a root while the value changes.
void CCamera::StoreScript(RValue* slot, const RValue* value, const char* builtinName)
{
    // The proxy is made when the first object is stored and then serves all three script slots.
    if (RValue_Kind(value) == VALUE_OBJECT && !gcProxy)
        gcProxy = Camera_GCProxy_Create(this);
    if (gcProxy) {
        GCRootScope root(gcProxy);
        RValue_Assign(slot, value);
        // Tells the collector that the proxy now reaches this object.
        if (RValue_Kind(value) == VALUE_OBJECT && value->obj)
            GC_WriteBarrier(gcProxy, value->obj);
    } else {
        RValue_Assign(slot, value);
    }
    ScriptRef_Check(slot, builtinName);
}

void CCamera::SetBeginScript(const RValue* value)
{
    StoreScript(&beginScript, value, "camera_set_begin_script");
}

void CCamera::SetEndScript(const RValue* value)
{
    StoreScript(&endScript, value, "camera_set_end_script");
}

void CCamera::SetUpdateScript(const RValue* value)
{
    StoreScript(&updateScript, value, "camera_set_update_script");
}
