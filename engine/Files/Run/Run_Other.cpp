// The other events that depend on where an instance is: outside the room,
// on its boundary, outside a view or on a view's boundary.
#include <algorithm>
#include <cmath>

#include "Files/Camera/CameraManager.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Debug/Profiler.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Event_Eligible.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Instance_Resources.h"
#include "Files/Room/Room.h"
#include "Files/Run/Run_Handlers.h"
#include "Lumbrix/GameHeader.h"

namespace {

constexpr int32_t kOtherOutsideRoom = 0;
constexpr int32_t kOtherIntersectBoundary = 1;
constexpr int32_t kOtherOutsideView0 = 40;
constexpr int32_t kOtherBoundaryView0 = 50;
constexpr float kAxisAlignedAngle = 0.0001f;
constexpr double kRunOtherDegreesToRadians = 0.017453292;

struct Point {
    double x, y;
};

// A view's area: four corners in winding order, their integer bounds, and
// whether the corners (not the bounds alone) decide.
struct ViewArea {
    Point corners[4];
    int32_t left, top, right, bottom;
    bool rotated;
    // +1 or -1: makes the cross values of points inside the view non-negative.
    double inside;
};

struct RunOtherBox {
    float left, top, right, bottom;
};

// A frame count below zero means that the index gives no usable sprite. With neither a sprite nor
// a mask the callers have no box to test, and most fall back to the instance's x and y.
bool RunOther_HasShape(const CInstance* instance)
{
    return InstanceSprite_FrameCount(instance->spriteIndex) >= 0 || InstanceSprite_FrameCount(instance->maskIndex) >= 0;
}

RunOtherBox RunOther_CurrentBox(CInstance* instance)
{
    // An event performed earlier in the same pass may have moved the instance, so the box is
    // brought up to date here and not once per step.
    if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(instance, true);
    return {instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom};
}

// Tells on which side of edge k, from corner k to the next, the point lies: negative is outside,
// zero is on the edge's line. With corners (0,100), (100,100), (100,0), (0,0) the raw value of the
// centre (50,50) for edge 0 is -50 * 100 = -5000, so inside is -1. The point (50,120) then gives
// -(20 * 100) = -2000, which is outside.
double RunOther_Cross(const ViewArea& view, int32_t k, Point q)
{
    const Point c = view.corners[k];
    const Point d = view.corners[(k + 1) % 4];
    return view.inside * ((q.y - c.y) * (d.x - c.x) - (q.x - c.x) * (d.y - c.y));
}

void SetWinding(ViewArea* view)
{
    Point centre = {0.0, 0.0};
    for (const Point& c : view->corners) {
        centre.x += c.x / 4.0;
        centre.y += c.y / 4.0;
    }
    // RunOther_Cross multiplies by this field, which is still 0 from the initialisation, so it
    // must be 1 before the centre's side can be measured. The centre of a convex area lies inside
    // each edge, so one edge is enough to find the sign.
    view->inside = 1.0;
    view->inside = RunOther_Cross(*view, 0, centre) < 0.0 ? -1.0 : 1.0;
}

void SetBoundsFromCorners(ViewArea* view)
{
    double minX = view->corners[0].x, maxX = minX, minY = view->corners[0].y, maxY = minY;
    for (const Point& c : view->corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    // A camera far out (or a matrix of NaNs) gives the integer indefinite value.
    view->left = Real_ToInt32(minX);
    view->top = Real_ToInt32(minY);
    view->right = Real_ToInt32(maxX);
    view->bottom = Real_ToInt32(maxY);
}

ViewArea CameraArea(const RoomView& roomView)
{
    ViewArea view = {};
    CCamera* camera = g_CameraManager.GetCamera(roomView.camera);
    // Without a camera the area stays zeroed and unrotated, which is the single point at the
    // room's origin.
    if (!camera)
        return view;
    // The inverse matrix read below depends on the view, so a changed view is rebuilt first.
    if (camera->IsViewDirty())
        camera->RebuildView();
    Matrix m;
    camera->GetInvViewProjMat(&m);
    const double m0 = m.m[0][0], m1 = m.m[0][1], m4 = m.m[1][0], m5 = m.m[1][1];
    const double m12 = m.m[3][0], m13 = m.m[3][1];
    // The corners are the clip space points (-1,1), (1,1), (1,-1) and (-1,-1) taken back into the
    // room by the inverse matrix. Depth is left out and there is no division by w.
    view.corners[0] = {m4 - m0 + m12, m5 - m1 + m13};
    view.corners[1] = {m4 + m0 + m12, m5 + m1 + m13};
    view.corners[2] = {m0 - m4 + m12, m1 - m5 + m13};
    view.corners[3] = {-m0 - m4 + m12, -m1 - m5 + m13};
    SetBoundsFromCorners(&view);
    // Set for an upright camera too: the matrix may hold a rotation, so the edges are tested in
    // each case.
    view.rotated = true;
    SetWinding(&view);
    return view;
}

ViewArea RectangleArea(const RoomView& roomView)
{
    ViewArea view = {};
    const double x = roomView.xview, y = roomView.yview, w = roomView.wview, h = roomView.hview;
    if (roomView.angle <= kAxisAlignedAngle) {
        // The right and bottom edges round the sum, not the size. With xview 0.6 and wview 100 the
        // area runs from 1 to 101.
        view.left = Real_ToInt32(std::nearbyint(roomView.xview));
        view.top = Real_ToInt32(std::nearbyint(roomView.yview));
        view.right = Real_ToInt32(std::nearbyint(roomView.xview + roomView.wview));
        view.bottom = Real_ToInt32(std::nearbyint(roomView.yview + roomView.hview));
        return view;
    }
    // The angle is negated because y grows downwards in the room. For a 200 by 100 view at (0,0)
    // turned by 90 degrees, c is 0 and s is -1, so the corner (0,100) moves to (150,150) around
    // the centre (100,50). The bounds become 50 to 150 across and -50 to 150 down.
    const double radians = -double(roomView.angle) * kRunOtherDegreesToRadians;
    const double c = std::cos(radians), s = std::sin(radians);
    const Point centre = {x + w / 2.0, y + h / 2.0};
    const Point unrotated[4] = {{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
    for (int32_t k = 0; k < 4; ++k) {
        const double dx = unrotated[k].x - centre.x, dy = unrotated[k].y - centre.y;
        view.corners[k] = {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
    }
    SetBoundsFromCorners(&view);
    view.rotated = true;
    SetWinding(&view);
    return view;
}

bool BoxMisses(const ViewArea& view, const RunOtherBox& box)
{
    // The comparisons are strict, so a box that only touches the bounds doesn't miss the view.
    return box.right < float(view.left) || box.left > float(view.right) || box.bottom < float(view.top) ||
        box.top > float(view.bottom);
}

void BoxCorners(const RunOtherBox& box, Point out[4])
{
    out[0] = {box.left, box.top};
    out[1] = {box.right, box.top};
    out[2] = {box.right, box.bottom};
    out[3] = {box.left, box.bottom};
}

// Some edge has every corner of the box on its outer side.
bool BoxOutsideEdges(const ViewArea& view, const RunOtherBox& box)
{
    Point corners[4];
    BoxCorners(box, corners);
    for (int32_t k = 0; k < 4; ++k) {
        if (std::all_of(corners, corners + 4, [&](Point q) { return RunOther_Cross(view, k, q) < 0.0; }))
            return true;
    }
    return false;
}

// The view is convex, so a box whose four corners are on the inner side of each edge lies in it
// completely. A corner exactly on an edge counts as inside.
bool BoxInsideEdges(const ViewArea& view, const RunOtherBox& box)
{
    Point corners[4];
    BoxCorners(box, corners);
    for (int32_t k = 0; k < 4; ++k) {
        if (std::any_of(corners, corners + 4, [&](Point q) { return RunOther_Cross(view, k, q) < 0.0; }))
            return false;
    }
    return true;
}

bool PointOutside(const ViewArea& view, float x, float y)
{
    // The bounds settle the unrotated case and spare distant points the edge tests. A point on the
    // border is not outside.
    if (x < float(view.left) || x > float(view.right) || y < float(view.top) || y > float(view.bottom))
        return true;
    if (!view.rotated)
        return false;
    for (int32_t k = 0; k < 4; ++k) {
        if (RunOther_Cross(view, k, {x, y}) < 0.0)
            return true;
    }
    return false;
}

bool OutsideView(CInstance* instance, const ViewArea& view)
{
    if (!RunOther_HasShape(instance))
        return PointOutside(view, instance->x, instance->y);
    const RunOtherBox box = RunOther_CurrentBox(instance);
    if (BoxMisses(view, box))
        return true;
    // The bounds above separate along the box's own sides, the edges along the view's. Both are
    // needed: a box near the corner of a turned view can overlap its bounds and still lie outside
    // it.
    return view.rotated && BoxOutsideEdges(view, box);
}

bool OnViewBoundary(CInstance* instance, const ViewArea& view)
{
    if (!RunOther_HasShape(instance))
        return false;
    const RunOtherBox box = RunOther_CurrentBox(instance);
    if (BoxMisses(view, box))
        return false;
    if (!view.rotated) {
        // A shared edge counts as the boundary here: in a view from 0 to 100, a box whose right
        // side is at 100 is on it.
        const bool strictlyInside = float(view.right) > box.right &&
            float(view.left)<box.left&& float(view.bottom)> box.bottom && float(view.top) < box.top;
        return !strictlyInside;
    }
    // Neither wholly beyond one edge nor within them all. Unlike the upright case, a box that
    // touches an edge from the inside is not on the boundary.
    return !BoxOutsideEdges(view, box) && !BoxInsideEdges(view, box);
}

bool OutsideRoom(CInstance* instance, float width, float height)
{
    if (!RunOther_HasShape(instance))
        return instance->x < 0.0f || instance->x > width || instance->y < 0.0f || instance->y > height;
    const RunOtherBox box = RunOther_CurrentBox(instance);
    return box.right < 0.0f || box.left > width || box.bottom < 0.0f || box.top > height;
}

// A box wholly outside passes as well, since it also reaches past an edge. For an instance without
// a shape the test is the same as in OutsideRoom.
bool CrossesRoomBoundary(CInstance* instance, float width, float height)
{
    if (!RunOther_HasShape(instance))
        return instance->x < 0.0f || instance->x > width || instance->y < 0.0f || instance->y > height;
    const RunOtherBox box = RunOther_CurrentBox(instance);
    return box.left < 0.0f || box.right > width || box.top < 0.0f || box.bottom > height;
}

void HandleOutsideRoom(float width, float height)
{
    Event_ForEachEligible(Event_TakeStamp(), EVENT_OTHER, kOtherOutsideRoom, [=](CInstance* instance) {
        const bool outside = OutsideRoom(instance, width, height);
        // The flag remembers the last result, so the event is performed on leaving the room and
        // not again until the instance has been back inside.
        if (outside && !(instance->instanceFlags & INSTANCE_FLAG_OUTSIDE_ROOM))
            PerformOwnEvent(instance, instance, EVENT_OTHER, kOtherOutsideRoom);
        // Uses the result from before the event. If the event moves the instance back in, the flag
        // is still set now and the next pass clears it.
        if (outside)
            instance->instanceFlags |= INSTANCE_FLAG_OUTSIDE_ROOM;
        else
            instance->instanceFlags &= ~INSTANCE_FLAG_OUTSIDE_ROOM;
    });
}

void HandleIntersectBoundary(float width, float height)
{
    Event_ForEachEligible(Event_TakeStamp(), EVENT_OTHER, kOtherIntersectBoundary, [=](CInstance* instance) {
        if (CrossesRoomBoundary(instance, width, height))
            PerformOwnEvent(instance, instance, EVENT_OTHER, kOtherIntersectBoundary);
    });
}

void HandleViews(CRoom* room)
{
    if (!room->viewsEnabled)
        return;
    // The areas are worked out before any view event runs, so all instances are tested against the
    // same ones. A view that an event moves or shows counts from the next call. Entries of hidden
    // views stay unset, and both loops below must skip them.
    ViewArea areas[ROOM_VIEWS];
    bool visible[ROOM_VIEWS];
    for (int32_t v = 0; v < ROOM_VIEWS; ++v) {
        visible[v] = room->views[v].visible;
        if (visible[v])
            areas[v] = g_GameVersion2 ? CameraArea(room->views[v]) : RectangleArea(room->views[v]);
    }
    const int64_t outsideStamp = Event_TakeStamp();
    for (int32_t v = 0; v < ROOM_VIEWS; ++v) {
        if (!visible[v])
            continue;
        // The event number follows the view: view 3 performs 43 here and 53 for its boundary.
        Event_ForEachEligible(outsideStamp, EVENT_OTHER, kOtherOutsideView0 + v, [&](CInstance* instance) {
            if (OutsideView(instance, areas[v]))
                PerformOwnEvent(instance, instance, EVENT_OTHER, kOtherOutsideView0 + v);
        });
    }
    const int64_t boundaryStamp = Event_TakeStamp();
    for (int32_t v = 0; v < ROOM_VIEWS; ++v) {
        if (!visible[v])
            continue;
        Event_ForEachEligible(boundaryStamp, EVENT_OTHER, kOtherBoundaryView0 + v, [&](CInstance* instance) {
            if (OnViewBoundary(instance, areas[v]))
                PerformOwnEvent(instance, instance, EVENT_OTHER, kOtherBoundaryView0 + v);
        });
    }
}

}  // namespace

void HandleOther()
{
    ProfilerScope section(PROFILE_HANDLE_OTHER);
    CRoom* room = Room_Current;
    if (!room)
        return;
    // Read once, so a room resized by one of these events keeps its old size for the rest of the
    // pass.
    const float width = float(room->width), height = float(room->height);
    HandleOutsideRoom(width, height);
    HandleIntersectBoundary(width, height);
    HandleViews(room);
}
