/*
 * Keeps the table of views in use and converts between window pixels and room positions through
 * it. A window pixel first loses the letterbox bars and is scaled to port units, then has the
 * port's origin subtracted, and last goes through either the entry's camera matrices or its plain
 * view rectangle, depending on g_GameVersion2. The mouse functions and the search for the view
 * under a pixel build on that path. Entries must have been set for the frame, and the port scales
 * in g_DrawStage computed, before positions are asked for.
 */
#include "Files/Room/WindowView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Files/Camera/CameraManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Input/IO_State.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/Room.h"
#include "Lumbrix/GameHeader.h"

WindowViewTable g_WindowViews = {};

namespace {

constexpr float kWindowViewDegreesToRadians = 3.14159265f / 180.0f;

int32_t g_StoredWidth = 0;
int32_t g_StoredHeight = 0;

// The bars around a letterboxed application surface: l left and right, m above and below.
struct Margins {
    float l = 0.0f;
    float m = 0.0f;
};

float AppWidth()
{
    return float(g_Surfaces.applicationWidth);
}

float AppHeight()
{
    return float(g_Surfaces.applicationHeight);
}

// The positive sizes required here are what let the callers divide by the surface's width and
// height.
bool Letterboxed()
{
    return g_D3D.appSurfaceFlag && g_DrawStage.appSurfaceEnabled && AppWidth() > 0.0f && AppHeight() > 0.0f;
}

// True when the bars go above and below. A 1280 by 720 surface in a 1000 by 1000 window needs a
// height of only 562.5, so the window is the taller one.
bool TallerThanSurface(float windowWidth, float windowHeight)
{
    return windowHeight > windowWidth / (AppWidth() / AppHeight());
}

Margins GetMargins()
{
    Margins margins;
    if (!Letterboxed())
        return margins;
    const float w = float(DrawStage_WindowWidth());
    const float h = float(DrawStage_WindowHeight());
    // At most one of the two margins is non-zero. For a 1280 by 720 surface in a 1000 by 1000
    // window, m is 218.75 truncated to 218; the side margin l keeps its fraction.
    if (TallerThanSurface(w, h))
        margins.m = std::trunc((h - AppHeight() / AppWidth() * w) * 0.5f);
    else
        margins.l = (w - AppWidth() / AppHeight() * h) * 0.5f;
    return margins;
}

// A coordinate computed in floating point as a whole one, truncated, stopping
// at the ends of 32 bits (NaN gives 0): a window position may be any 32-bit
// word, as a replayed recording writes them, and a room position any real.
int32_t WholeOf(float value)
{
    if (std::isnan(value))
        return 0;
    // Converting an out-of-range float to an integer is undefined in C++, so both ends are tested
    // first. The upper test uses 2147483648 because a float cannot hold INT32_MAX exactly.
    if (value <= -2147483648.0f)
        return INT32_MIN;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return int32_t(value);
}

int32_t WholeDifference(int32_t a, int32_t b)
{
    // Subtracted in 64 bits and then clamped, so positions at opposite ends of the range stop at
    // the limit instead of wrapping.
    return int32_t(std::clamp<int64_t>(int64_t(a) - b, INT32_MIN, INT32_MAX));
}

// A quotient that is 0 rather than infinite for an empty divisor.
float Ratio(float numerator, float denominator)
{
    return denominator != 0.0f ? numerator / denominator : 0.0f;
}

struct SurfacePoint {
    int32_t x, y;
};

// A window pixel in application-surface pixels.
SurfacePoint ToAppSurface(int32_t windowX, int32_t windowY)
{
    // Dividing by the port scale makes the result comparable with port positions. With a surface
    // 1280 wide, a window 640 wide, no bars and a port scale of 2, the factor is 1280 / 640 / 2 =
    // 1, so window x 100 stays 100.
    const Margins margins = GetMargins();
    const float w = float(DrawStage_WindowWidth());
    const float h = float(DrawStage_WindowHeight());
    const float sx = g_DrawStage.portScaleX;
    const float sy = g_DrawStage.portScaleY;
    return {WholeOf(Ratio(Ratio(AppWidth(), w - 2.0f * margins.l), sx) * (float(windowX) - margins.l)),
            WholeOf((float(windowY) - margins.m) * Ratio(Ratio(AppHeight(), h - 2.0f * margins.m), sy))};
}

const WindowView* EntryInUse(int32_t index)
{
    // As unsigned, a negative index becomes a huge one, so a single comparison rejects both ends.
    if (uint32_t(index) >= uint32_t(WINDOW_VIEW_ENTRIES))
        return nullptr;
    const WindowView& entry = g_WindowViews.entries[index];
    return entry.inUse ? &entry : nullptr;
}

void CameraToRoom(const CCamera& camera, const WindowView& entry, int32_t px, int32_t py, int32_t* roomX,
                  int32_t* roomY)
{
    // The port pixel becomes a coordinate from -1 to 1: in a port 640 wide, 0 gives -1 and 320
    // gives 0. The inverse matrix then takes it to the room with no depth term and no divide by w.
    // The 0.5 is added because WholeOf truncates, so 10.7 becomes 11.
    const float u = float(px) / entry.portWidth * 2.0f - 1.0f;
    const float v = float(py) / entry.portHeight * 2.0f - 1.0f;
    const Matrix& m = camera.inverseViewProjection;
    *roomX = WholeOf(m.m[0][0] * u + m.m[1][0] * v + m.m[3][0] + 0.5f);
    *roomY = WholeOf(m.m[0][1] * u + m.m[1][1] * v + m.m[3][1] + 0.5f);
}

void ViewToRoom(const WindowView& entry, int32_t px, int32_t py, int32_t* roomX, int32_t* roomY)
{
    // Room units per port pixel: a view 320 wide in a port 640 wide gives 0.5.
    const float s = entry.viewWidth / entry.portWidth;
    const float t = entry.viewHeight / entry.portHeight;
    if (std::fabs(entry.angle) < 0.0001f) {
        *roomX = WholeOf(std::round(entry.viewX + float(px) * s));
        *roomY = WholeOf(std::round(float(py) * t + entry.viewY));
        return;
    }
    // Turns the point about the view's centre, by the opposite angle to Window_FromViewPosition so
    // that the two undo each other. At 90 degrees, a point 10 right of the centre lands 10 below
    // it.
    const float a = -entry.angle * kWindowViewDegreesToRadians;
    const float dx = float(px) * s - entry.viewWidth / 2.0f;
    const float dy = float(py) * t - entry.viewHeight / 2.0f;
    *roomX = WholeOf(std::round(std::cos(a) * dx + entry.viewX + entry.viewWidth / 2.0f + std::sin(a) * dy));
    *roomY = WholeOf(std::round(entry.viewHeight / 2.0f + entry.viewY - std::sin(a) * dx + std::cos(a) * dy));
}

// Room_Current must not be null here; the callers test it before the search starts. A view with a
// surface of its own is left out, since its surfaceId is not -1.
bool IsCandidate(int32_t index)
{
    if (index >= ROOM_VIEWS || !g_WindowViews.entries[index].inUse)
        return false;
    const RoomView& view = Room_Current->views[index];
    return view.visible && view.surfaceId == -1;
}

// The right and bottom edges are excluded, so of two ports meeting at x 320 only the right one
// holds that pixel.
bool PortHolds(const WindowView& entry, const SurfacePoint& point)
{
    const float x = float(point.x);
    const float y = float(point.y);
    return entry.portX <= x && x < entry.portX + entry.portWidth && entry.portY <= y &&
        y < entry.portY + entry.portHeight;
}

bool ViewHolds(const WindowView& entry, int32_t roomX, int32_t roomY)
{
    const float x = float(roomX);
    const float y = float(roomY);
    return entry.viewX <= x && x < entry.viewX + entry.viewWidth && entry.viewY <= y &&
        y < entry.viewY + entry.viewHeight;
}

struct ViewHit {
    int32_t index;  // -1: no view holds the point
    int32_t roomX, roomY;
    bool anyCandidate;
};

// The candidates from the highest entry down; the point of the last one tried when none holds it.
ViewHit FindView(int32_t windowX, int32_t windowY)
{
    ViewHit hit{-1, 0, 0, false};
    const SurfacePoint point = ToAppSurface(windowX, windowY);
    for (int32_t n = ROOM_VIEWS - 1; n >= 0; --n) {
        if (!IsCandidate(n))
            continue;
        hit.anyCandidate = true;
        // Should the conversion fail, the outputs keep the previous candidate's position, or 0 if
        // there was none.
        Window_ToViewPosition(n, windowX, windowY, &hit.roomX, &hit.roomY);
        const WindowView& entry = g_WindowViews.entries[n];
        // With g_GameVersion2 the pixel is tested against the port; otherwise the converted room
        // position is tested against the view's rectangle. Going from the top index down makes the
        // highest-numbered view win where several overlap.
        if (g_GameVersion2 ? PortHolds(entry, point) : ViewHolds(entry, hit.roomX, hit.roomY)) {
            hit.index = n;
            return hit;
        }
    }
    return hit;
}

}  // namespace

void WindowView_Set(int32_t index, float portX, float portY, float portWidth, float portHeight, float viewX,
                    float viewY, float viewWidth, float viewHeight, float angle, int32_t surface, int32_t camera)
{
    if (uint32_t(index) >= uint32_t(WINDOW_VIEW_ENTRIES))
        return;
    WindowView& entry = g_WindowViews.entries[index];
    // Only an entry that was free raises the count, so setting an entry again each frame keeps it
    // exact.
    if (!entry.inUse)
        ++g_WindowViews.count;
    entry = {1, viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight, angle, surface, camera};
}

void WindowView_Clear(int32_t index)
{
    if (uint32_t(index) >= uint32_t(WINDOW_VIEW_ENTRIES))
        return;
    WindowView& entry = g_WindowViews.entries[index];
    if (entry.inUse)
        --g_WindowViews.count;
    // Only the mark is dropped and the old numbers stay, so inUse has to be tested before the
    // other fields are read.
    entry.inUse = 0;
}

void WindowView_ResetAll()
{
    g_DrawStage.appSurfaceEnabled = true;
    g_DrawStage.appSurfaceInUse = true;
    for (WindowView& entry : g_WindowViews.entries)
        entry.inUse = 0;
    g_WindowViews.count = 0;
}

void Window_SetStoredSize(int32_t width, int32_t height)
{
    g_StoredWidth = width;
    g_StoredHeight = height;
}

int32_t Window_GetStoredWidth()
{
    return g_StoredWidth;
}

int32_t Window_GetStoredHeight()
{
    return g_StoredHeight;
}

AppSurfaceRect Window_GetAppSurfaceRect()
{
    const int32_t w = DrawStage_WindowWidth();
    const int32_t h = DrawStage_WindowHeight();
    if (!Letterboxed())
        return {0, 0, w, h};
    const Margins margins = GetMargins();
    if (TallerThanSurface(float(w), float(h))) {
        // The same example of a 1280 by 720 surface in a 1000 by 1000 window gives top 218 and
        // bottom 780, from 562.5 + 218 truncated.
        const float pictureHeight = AppHeight() / AppWidth() * float(w);
        return {0, int32_t(margins.m), w, int32_t(pictureHeight + margins.m)};
    }
    const float pictureWidth = AppWidth() / AppHeight() * float(h);
    return {int32_t(margins.l), 0, int32_t(pictureWidth + margins.l), h};
}

bool Window_ToViewPosition(int32_t index, int32_t windowX, int32_t windowY, int32_t* roomX, int32_t* roomY)
{
    const WindowView* entry = EntryInUse(index);
    // An empty port is refused here because both conversions below divide by its size.
    if (!entry || entry->portWidth == 0.0f || entry->portHeight == 0.0f)
        return false;
    const SurfacePoint point = ToAppSurface(windowX, windowY);
    const int32_t px = WholeDifference(point.x, WholeOf(entry->portX));
    const int32_t py = WholeDifference(point.y, WholeOf(entry->portY));
    if (!g_GameVersion2) {
        ViewToRoom(*entry, px, py, roomX, roomY);
        return true;
    }
    CCamera* camera = g_CameraManager.GetCamera(entry->camera);
    // Without a camera the pixel relative to the port is itself the answer, and it counts as a
    // success.
    if (!camera) {
        *roomX = px;
        *roomY = py;
        return true;
    }
    // CameraToRoom reads the inverse matrix directly, so a stale one has to be rebuilt first.
    if (camera->IsViewDirty())
        camera->RebuildView();
    CameraToRoom(*camera, *entry, px, py, roomX, roomY);
    return true;
}

void Window_FromViewPosition(int32_t index, float roomX, float roomY, int32_t* windowX, int32_t* windowY)
{
    *windowX = WholeOf(std::round(roomX));
    *windowY = WholeOf(std::round(roomY));
    // The rounded room position is already in the outputs, so each early return below leaves that
    // as the result.
    const WindowView* entry = EntryInUse(index);
    if (!entry || entry->viewWidth == 0.0f || entry->viewHeight == 0.0f)
        return;
    if (g_GameVersion2) {
        const CCamera* camera = g_CameraManager.GetCamera(entry->camera);
        if (!camera)
            return;
        const Matrix& n = camera->viewProjectionMatrix;
        // The divide by w brings the point to -1 to 1 across the port, and halving and adding 0.5
        // makes that 0 to 1. A point at 0 therefore lands in the middle: port x 100 and width 640
        // give 420.
        const float w = n.m[0][3] * roomX + n.m[1][3] * roomY + n.m[3][3];
        *windowX = WholeOf(((n.m[0][0] * roomX + n.m[1][0] * roomY + n.m[3][0]) / w * 0.5f + 0.5f) * entry->portWidth +
                           entry->portX);
        *windowY = WholeOf(((n.m[0][1] * roomX + n.m[1][1] * roomY + n.m[3][1]) / w * 0.5f + 0.5f) * entry->portHeight +
                           entry->portY);
        return;
    }
    const float s = entry->portWidth / entry->viewWidth;
    const float t = entry->portHeight / entry->viewHeight;
    const float dx = (roomX - entry->viewX) * s;
    const float dy = (roomY - entry->viewY) * t;
    if (std::fabs(entry->angle) < 0.01f) {
        *windowX = WholeOf(std::round(entry->portX + dx));
        *windowY = WholeOf(std::round(dy + entry->portY));
        return;
    }
    // The point has already been scaled to port pixels, so the turn is about the port's centre
    // rather than the view's.
    const float a = entry->angle * kWindowViewDegreesToRadians;
    const float cx = dx - entry->portWidth / 2.0f;
    const float cy = dy - entry->portHeight / 2.0f;
    *windowX = WholeOf(std::round(std::cos(a) * cx + entry->portWidth / 2.0f + entry->portX + std::sin(a) * cy));
    *windowY = WholeOf(std::round(entry->portHeight / 2.0f + entry->portY - std::sin(a) * cx + std::cos(a) * cy));
}

void Window_ToRoomPosition(int32_t windowX, int32_t windowY, int32_t* roomX, int32_t* roomY)
{
    const Margins margins = GetMargins();
    if (!Room_Current) {
        *roomX = WholeOf(float(windowX) - margins.l);
        *roomY = WholeOf(float(windowY) - margins.m);
        return;
    }
    const ViewHit hit = FindView(windowX, windowY);
    // If there are candidates but none holds the pixel, the result is the position from the
    // lowest-numbered one, the last tried. A pixel outside all ports thus still gets a room
    // position.
    if (hit.anyCandidate) {
        *roomX = hit.roomX;
        *roomY = hit.roomY;
        return;
    }
    // With no candidate view the whole room is taken to fill the picture: a room 2000 wide shown
    // over 1000 pixels without bars puts window x 250 at 500.
    const float w = float(DrawStage_WindowWidth());
    const float h = float(DrawStage_WindowHeight());
    *roomX = WholeOf((float(windowX) - margins.l) * Ratio(float(Room_Current->width), w - 2.0f * margins.l));
    *roomY = WholeOf((float(windowY) - margins.m) * Ratio(float(Room_Current->height), h - 2.0f * margins.m));
}

int32_t Window_FindViewAt(int32_t windowX, int32_t windowY)
{
    return Room_Current ? FindView(windowX, windowY).index : -1;
}

int32_t Window_GetMouseRoomX(int32_t device)
{
    if (uint32_t(device) >= uint32_t(IO_MOUSE_DEVICES))
        return 0;
    // Without a room the device's raw window pixel is returned, with the bars still included.
    if (!Room_Current)
        return g_IOFrame.deviceX[device];
    int32_t x = 0, y = 0;
    Window_ToRoomPosition(g_IOFrame.deviceX[device], g_IOFrame.deviceY[device], &x, &y);
    return x;
}

int32_t Window_GetMouseRoomY(int32_t device)
{
    if (uint32_t(device) >= uint32_t(IO_MOUSE_DEVICES))
        return 0;
    if (!Room_Current)
        return g_IOFrame.deviceY[device];
    int32_t x = 0, y = 0;
    Window_ToRoomPosition(g_IOFrame.deviceX[device], g_IOFrame.deviceY[device], &x, &y);
    return y;
}

int32_t Window_ViewMouseX(int32_t index)
{
    // These must start at 0, because a failed conversion leaves them untouched and they are
    // returned as they are.
    int32_t x = 0, y = 0;
    Window_ToViewPosition(index, g_IOFrame.deviceX[0], g_IOFrame.deviceY[0], &x, &y);
    return x;
}

int32_t Window_ViewMouseY(int32_t index)
{
    int32_t x = 0, y = 0;
    Window_ToViewPosition(index, g_IOFrame.deviceX[0], g_IOFrame.deviceY[0], &x, &y);
    return y;
}
