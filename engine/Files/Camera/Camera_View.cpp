/*
 * Points a camera at a rectangle of the room and applies it. A 2-D camera first looks for the same
 * area in a cache shared by all cameras; a hit copies the stored state, a miss builds the
 * matrices, applies them and stores the result. Other cameras get a look-at view and a perspective
 * projection each time and bypass the cache.
 */
#include "Files/Camera/Camera_View.h"

#include <cmath>
#include <memory>

#include "Files/Camera/Camera.h"
#include "Files/Camera/CameraManager.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Lumbrix/FrameState.h"

namespace {

constexpr float kCameraViewDegreesToRadians = 0.017453292f;
// An absolute tolerance: from 128 upwards neighbouring floats lie further apart than this, so
// larger values must match exactly.
constexpr float kSameArea = 1e-05f;

struct AreaCacheEntry {
    std::unique_ptr<CCamera> state;
    int64_t stamp = -1;  // -1: free
};
AreaCacheEntry g_AreaCache[CAMERA_AREA_CACHE_SIZE];

bool Near(float a, float b)
{
    return std::fabs(a - b) <= kSameArea;
}

bool SameArea(const CCamera& cached, float x, float y, float width, float height, float angle)
{
    return Near(cached.viewHeight, height) && Near(cached.viewWidth, width) && Near(cached.viewX, x) &&
        Near(cached.viewY, y) && Near(cached.angle, angle);
}

int64_t CurrentFrame()
{
    return g_Frame.processFrameCounter;
}

AreaCacheEntry* FindCached(float x, float y, float width, float height, float angle)
{
    for (AreaCacheEntry& entry : g_AreaCache)
        if (entry.stamp != -1 && SameArea(*entry.state, x, y, width, height, angle))
            return &entry;
    return nullptr;
}

// The first free entry, else the least recently used (the first of equals).
AreaCacheEntry& EntryToReplace()
{
    AreaCacheEntry* oldest = &g_AreaCache[0];
    for (AreaCacheEntry& entry : g_AreaCache) {
        if (entry.stamp == -1)
            return entry;
        if (entry.stamp < oldest->stamp)
            oldest = &entry;
    }
    return *oldest;
}

void CameraView_Store(const CCamera& camera)
{
    AreaCacheEntry& entry = EntryToReplace();
    // The camera object is made on first use and reused when the entry is replaced.
    if (!entry.state)
        entry.state = std::make_unique<CCamera>();
    entry.state->CopyStateFrom(camera);
    entry.stamp = CurrentFrame();
}

void SetPerspectiveArea(float x, float y, float width, float height, float angle, CCamera* camera)
{
    const float radians = angle * kCameraViewDegreesToRadians;
    const float cx = x + width / 2.0f;
    const float cy = y + height / 2.0f;
    Matrix view;
    // The eye stands one area width before the z = 0 plane. The projection is 1 wide at distance
    // 1, so at that plane it spans the width: 320 by 180 gives a ratio of 0.5625, and 320 * 0.5625
    // is 180.
    Matrix_BuildLookAt(&view, {cx, cy, -width}, {cx, cy, 0.0f}, {std::sin(-radians), std::cos(-radians), 0.0f});
    Matrix projection;
    Matrix_BuildPerspective(&projection, 1.0f, -(height / width), 1.0f, CAMERA_FAR_Z);
    camera->SetViewMat(view);
    camera->SetProjMat(projection);
    camera->Apply();
    // Must follow Apply, which records the whole room as the area of a perspective camera; the
    // requested area replaces it here.
    g_CameraViewArea = {x, y, width, height, angle};
    Graphics_SetViewBounds(x, y, width, height, angle);
}

}  // namespace

void Camera_SetViewArea(float x, float y, float width, float height, float angle, CCamera* camera)
{
    if (!camera)
        return;
    if (!camera->Is2D()) {
        SetPerspectiveArea(x, y, width, height, angle, camera);
        return;
    }
    if (AreaCacheEntry* hit = FindCached(x, y, width, height, angle)) {
        // Renewing the stamp keeps an area in use from being the next one replaced.
        hit->stamp = CurrentFrame();
        camera->CopyStateFrom(*hit->state);
        camera->Apply();
        return;
    }
    camera->SetViewX(x);
    camera->SetViewY(y);
    camera->SetViewWidth(width);
    camera->SetViewHeight(height);
    camera->SetViewAngle(angle);
    camera->BuildOrthoView(x + width / 2.0f, y + height / 2.0f);
    camera->Apply();
    CameraView_Store(*camera);
}

void Camera_SetDefaultView(float x, float y, float width, float height, float angle)
{
    // When no camera has the default id, the active camera becomes null and the area is not set.
    CCamera* camera = g_CameraManager.SetActiveCamera(g_DefaultCameraId);
    Camera_SetViewArea(x, y, width, height, angle, camera);
}
