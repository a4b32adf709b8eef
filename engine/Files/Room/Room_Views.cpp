// The views' part of each frame: following their instances (or their
// cameras' updates), the window-view table and the port scales.
#include <algorithm>
#include <cmath>

#include "Files/Camera/Camera.h"
#include "Files/Camera/CameraManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Object.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/WindowView.h"
#include "Lumbrix/GameHeader.h"

namespace {

// A followed number from here up is read as an instance id, a lower one as an object index.
constexpr int32_t kRoomViewsFirstInstanceId = 100000;
constexpr uint32_t kRoomViewsNotFollowable = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED |
    INSTANCE_FLAG_DESTROY_DEFERRED;

// Resolves what a view follows. An id of 100000 or more must name that very instance, while an
// object index takes the first usable instance in the object's allInstances list. Deleted,
// deactivated and destroy-deferred instances are passed over in both cases. A negative number, an
// unknown object or no usable instance gives null, and the view then stays where it is.
CInstance* FollowedInstance(int32_t object)
{
    if (object >= kRoomViewsFirstInstanceId) {
        CInstance* instance = Instance_FindById(object);
        return instance && (instance->instanceFlags & kRoomViewsNotFollowable) == 0 ? instance : nullptr;
    }
    const CObject* record = object >= 0 ? Object_Find(object) : nullptr;
    if (!record)
        return nullptr;
    for (const ObjectInstanceNode* node = record->allInstances.head; node; node = node->next)
        if ((node->instance->instanceFlags & kRoomViewsNotFollowable) == 0)
            return node->instance;
    return nullptr;
}

// The new start of a view along one axis: the point kept a border inside, the room's edges, the speed limit.
float RoomViews_FollowAxis(float start, float size, float border, float point, float roomSize, float speed)
{
    float wanted = start;
    // Borders that meet or overlap leave no free zone, so the point is centred: size 640 with
    // border 320 and point 1000 gives 680.
    if (size <= 2.0f * border)
        wanted = point - size / 2.0f;
    else if (point - border < start)
        wanted = point - border;
    else if (point + border > start + size)
        wanted = point + border - size;
    // The near edge is applied before the far one, so in a room smaller than the view the far edge
    // wins: size 640 in a room of 500 ends at -140.
    wanted = std::max(0.0f, wanted);
    if (wanted + size > roomSize)
        wanted = roomSize - size;
    // A negative speed means no limit, and a speed of 0 holds the view still. Otherwise the step
    // is capped last: start 100, wanted 180 and speed 4 give 104.
    if (speed < 0.0f)
        return wanted;
    return std::clamp(wanted, start - speed, start + speed);
}

void FollowInstance(RoomView& view, const CRoom* room)
{
    CInstance* instance = FollowedInstance(view.object);
    if (!instance)
        return;
    if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(instance, true);
    const float x = std::floor(instance->x);
    const float y = std::floor(instance->y);
    view.xview = RoomViews_FollowAxis(view.xview, view.wview, float(view.hborder), x, float(room->width),
                                      float(view.hspeed));
    view.yview = RoomViews_FollowAxis(view.yview, view.hview, float(view.vborder), y, float(room->height),
                                      float(view.vspeed));
}

// Application-surface pixels per port unit across the ports' span; 1 where
// the ports span nothing, which leaves no number to scale by.
float RoomViews_PortScale(float surfaceSize, float span)
{
    // A zero span divides to infinity, or to NaN for 0 / 0, and the finite test below catches
    // both.
    const float scale = surfaceSize / span;
    return std::isfinite(scale) ? scale : 1.0f;
}

void UpdateCamera(int32_t index, const RoomView& view)
{
    g_DrawStage.viewCurrent = index;
    if (view.camera != -1)
        if (CCamera* camera = g_CameraManager.GetCamera(view.camera))
            camera->Update();
    g_DrawStage.viewCurrent = 0;
}

}  // namespace

// Works in two passes: every visible view is moved first, then the window-view table is filled
// from the new positions.
void Room_UpdateViews()
{
    CRoom* room = Room_Current;
    if (!room)
        return;
    if (!room->viewsEnabled) {
        for (int32_t i = 0; i < ROOM_VIEWS; ++i)
            WindowView_Clear(i);
        return;
    }
    for (int32_t i = 0; i < ROOM_VIEWS; ++i) {
        RoomView& view = room->views[i];
        if (!view.visible)
            continue;
        if (g_GameVersion2)
            UpdateCamera(i, view);
        else
            FollowInstance(view, room);
    }
    float left = 999999.0f, top = 999999.0f, right = -999999.0f, bottom = -999999.0f;
    for (int32_t i = 0; i < ROOM_VIEWS; ++i) {
        // Cleared before the visibility test, so a view hidden since the last frame leaves no
        // stale entry behind.
        WindowView_Clear(i);
        const RoomView& view = room->views[i];
        if (!view.visible)
            continue;
        WindowView_Set(i, float(view.xport), float(view.yport), float(view.wport), float(view.hport), view.xview,
                       view.yview, view.wview, view.hview, view.angle, view.surfaceId, view.camera);
        left = std::min(left, float(view.xport));
        top = std::min(top, float(view.yport));
        // Added in 64 bits, because a large port position plus its width could overflow 32.
        right = std::max(right, float(int64_t(view.xport) + view.wport));
        bottom = std::max(bottom, float(int64_t(view.yport) + view.hport));
    }
    // Ports spanning 0 to 640 on a surface 1280 wide give 2. The window mapping divides by this to
    // get from surface pixels to port units.
    g_DrawStage.portScaleX = RoomViews_PortScale(float(g_Surfaces.applicationWidth), right - left);
    g_DrawStage.portScaleY = RoomViews_PortScale(float(g_Surfaces.applicationHeight), bottom - top);
}
