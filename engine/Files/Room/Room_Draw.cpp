/*
 * Draws one frame of the current room. DrawRoom makes the application surface ready, draws the
 * room into it through its views or as a whole, returns to the window for the post-draw event,
 * then copies the surface there and ends with the GUI events and the cursor. Each view, like the
 * whole room, goes through DrawTheRoom, which clears, runs the draw events and picks the layer
 * walk or the legacy walk. The steps share g_DrawStage, g_Surfaces and g_VisibleArea, so their
 * order matters: surface size before viewports, view setup before drawing, and every target that
 * was set is reset before the copy.
 */
#include "Files/Room/Room_Draw.h"

#include <algorithm>

#include "Files/Camera/Camera.h"
#include "Files/Camera/CameraManager.h"
#include "Files/Camera/Camera_View.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/StateManagerM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Input/IO_State.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/GUI_View.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_DrawLegacy.h"
#include "Files/Room/WindowView.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Variable/Variable_GameState.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/ErrorPrint.h"
#include "host/system/Clock.h"

namespace {

// Sub-events of EVENT_DRAW. Their numbers do not follow the frame: 76 runs first, 72 and 73 once
// for each view drawn, then 77, and last 74, 64 and 75 for the GUI.
constexpr int32_t EVENT_DRAW_BEGIN = 72;
constexpr int32_t EVENT_DRAW_END = 73;
constexpr int32_t EVENT_DRAW_GUI = 64;
constexpr int32_t EVENT_DRAW_GUI_BEGIN = 74;
constexpr int32_t EVENT_DRAW_GUI_END = 75;
constexpr int32_t EVENT_PRE_DRAW = 76;
constexpr int32_t EVENT_POST_DRAW = 77;

// The divisor is worked out first, so the tick count is never multiplied and cannot overflow on
// the way. At 10,000,000 ticks a second the divisor is 10, and 25 ticks give 2.
int64_t NowMicroseconds()
{
    return host::ClockTicks() / (host::kClockTicksPerSecond / 1000000);
}

// Adds to a running total, so the clears of several views and the reset of the surface target are
// summed.
void AddClearTime(int64_t start)
{
    g_DrawStage.clearTime += NowMicroseconds() - start;
}

float WindowWidth()
{
    return float(DrawStage_WindowWidth());
}

float WindowHeight()
{
    return float(DrawStage_WindowHeight());
}

GR_Area WindowRect()
{
    return {0.0f, 0.0f, WindowWidth(), WindowHeight()};
}

// The default camera in a game with cameras, else the plain 2-D view.
void SetDefaultView(float x, float y, float width, float height)
{
    if (g_GameVersion2)
        Camera_SetDefaultView(x, y, width, height, 0.0f);
    else
        Graphics_SetView(x, y, width, height, 0.0f);
}

// Leaves the application size positive or taken from the window, which the viewports and AreaOf
// build on. With the surface switched off, the size follows the window and an existing surface is
// freed.
void PrepareApplicationSurface()
{
    DrawStageState& stage = g_DrawStage;
    SurfaceState& surfaces = g_Surfaces;
    if (!stage.appSurfaceEnabled) {
        surfaces.applicationWidth = DrawStage_WindowWidth();
        surfaces.applicationHeight = DrawStage_WindowHeight();
        if (Surface_Exists(surfaces.applicationSurface)) {
            Surface_Free(surfaces.applicationSurface, true);
            surfaces.applicationSurface = SURFACE_NO_APPLICATION;
        }
        stage.appSurfaceInUse = false;
        return;
    }
    // The switched-off branch has overwritten the application size with the window's, so the first
    // frame after switching on takes the remembered size back.
    if (!stage.appSurfaceInUse) {
        surfaces.applicationWidth = stage.restoreWidth;
        surfaces.applicationHeight = stage.restoreHeight;
    }
    if (surfaces.applicationSurface < 0 || !Surface_Exists(surfaces.applicationSurface)) {
        // After a game end the size is unknown (-1): the window's is taken.
        const bool sized = surfaces.applicationWidth > 0 && surfaces.applicationHeight > 0;
        const int32_t width = sized ? surfaces.applicationWidth : DrawStage_WindowWidth();
        const int32_t height = sized ? surfaces.applicationHeight : DrawStage_WindowHeight();
        // A negative id means that creation failed. The failure is kept in appSurfaceShort and
        // handed to the next attempt, which comes with the next frame.
        surfaces.applicationSurface = Surface_Create(width, height, -1, stage.appSurfaceShort);
        stage.appSurfaceShort = surfaces.applicationSurface < 0;
        // Stored even when creation failed, since AreaOf divides by this size to fit the frame
        // into the window.
        surfaces.applicationWidth = width;
        surfaces.applicationHeight = height;
        Window_SetStoredSize(width, height);
    }
    // Comes after creation, so a size requested while no surface existed is applied to the new one
    // in the same frame.
    if (stage.resizePending) {
        stage.resizePending = false;
        Surface_Resize(surfaces.applicationSurface, stage.resizeWidth, stage.resizeHeight);
    }
    // Set even if no surface could be made, so users of the surface must also check that it
    // exists.
    stage.appSurfaceInUse = true;
}

// Where the frame meant for the application surface lands: the surface, or,
// when the device had no room for it, the part of the window that shows it,
// at the scale it is shown at.
struct FrameArea {
    float x = 0.0f;
    float y = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

// A 640x480 surface shown in a 1280x720 window from 160 to 1120 across and 0 to 720 down gives x
// 160, y 0 and both scales 1.5. Drawing into the surface itself, or a size that cannot be divided
// by, gives the unscaled default.
FrameArea AreaOf(bool intoSurface)
{
    const float width = float(g_Surfaces.applicationWidth);
    const float height = float(g_Surfaces.applicationHeight);
    if (intoSurface || width <= 0.0f || height <= 0.0f)
        return {};
    const AppSurfaceRect shown = Window_GetAppSurfaceRect();
    return {float(shown.left), float(shown.top), float(shown.right - shown.left) / width,
            float(shown.bottom - shown.top) / height};
}

// A rectangle of application-surface pixels as the viewport of the area.
// Ports far past the surface truncate as the processor's conversion does.
void SetAreaViewport(const FrameArea& area, float x, float y, float width, float height)
{
    // With an area at x 160 and scale 1.5, a port at x 100 that is 320 wide becomes a viewport at
    // 310, 480 wide.
    Graphics_SetViewport(Real_ToInt32(area.x + x * area.scaleX), Real_ToInt32(area.y + y * area.scaleY),
                         Real_ToInt32(width * area.scaleX), Real_ToInt32(height * area.scaleY));
}

// The view's port in application-surface pixels, or the whole of its target surface.
void SetViewPort(const RoomView& view, float sx, float sy, const FrameArea& area)
{
    // A view whose target surface no longer exists falls back to its port, so it still appears in
    // the frame.
    if (view.surfaceId == -1 || !Surface_Exists(view.surfaceId)) {
        auto scaled = [](int32_t port, float scale) { return float(Real_ToInt32(float(port) * scale)); };
        SetAreaViewport(area, scaled(view.xport, sx), scaled(view.yport, sy), scaled(view.wport, sx),
                        scaled(view.hport, sy));
        return;
    }
    // Geometry batched so far belongs to the previous target and must be drawn before the target
    // changes.
    VertexBuilder_Flush();
    if (g_GameVersion2)
        g_CameraManager.SetActiveCamera(view.camera);
    // Tells DrawView whether a target was really set, so that it resets exactly that one and the
    // surface stack stays balanced.
    g_DrawStage.viewSurfaceSet = Surface_SetTarget(0, view.surfaceId);
    Graphics_SetViewport(0, 0, Surface_GetWidth(view.surfaceId), Surface_GetHeight(view.surfaceId));
}

// Expects SetViewPort to have chosen the viewport and target. The visible area is read from the
// global only after the camera or view is set up.
void DrawView(const RoomView& view)
{
    if (g_GameVersion2) {
        if (CCamera* camera = g_CameraManager.SetActiveCamera(view.camera)) {
            // The camera is applied here only when its begin script reports true.
            if (camera->RunBeginScript())
                camera->Apply();
        }
    } else {
        Graphics_SetView(view.xview, view.yview, view.wview, view.hview, view.angle);
    }
    DrawTheRoom(g_VisibleArea);
    if (g_GameVersion2) {
        // Looked up again by id rather than kept as a pointer across the drawing, during which
        // events run. If the lookup finds no camera, no end script runs.
        if (CCamera* camera = g_CameraManager.SetActiveCamera(view.camera))
            camera->RunEndScript();
        g_CameraManager.SetActiveCamera(-1);
    }
    if (g_DrawStage.viewSurfaceSet) {
        g_DrawStage.viewSurfaceSet = false;
        Surface_ResetTarget();
    }
}

void DrawViews(CRoom* room, const FrameArea& area)
{
    if (room->clearWindow)
        GR_Draw_Clear(DrawStage_WindowColour());
    const float sx = g_DrawStage.portScaleX;
    const float sy = g_DrawStage.portScaleY;
    for (int32_t i = 0; i < ROOM_VIEWS; ++i) {
        // Set for hidden views too, so after the loop it holds the last index. It keeps that value
        // into the post-draw and GUI events, until DrawRoom puts back 0.
        g_DrawStage.viewCurrent = i;
        // Each view starts from the scales found before the loop, so a change made while one view
        // draws does not reach the next.
        g_DrawStage.portScaleX = sx;
        g_DrawStage.portScaleY = sy;
        // A reference into the room, read when its turn comes: an event that hides a later view
        // takes effect in this same frame.
        const RoomView& view = room->views[i];
        if (!view.visible)
            continue;
        SetViewPort(view, sx, sy, area);
        DrawView(view);
    }
    VertexBuilder_Flush();
}

// Without views the whole room is stretched over the whole area: a 1280x960 room on a 640x480
// surface appears at half size.
void DrawWholeRoom(CRoom* room, const FrameArea& area)
{
    g_DrawStage.viewCurrent = 0;
    VertexBuilder_Flush();
    SetAreaViewport(area, 0.0f, 0.0f, float(g_Surfaces.applicationWidth), float(g_Surfaces.applicationHeight));
    SetDefaultView(0.0f, 0.0f, float(room->width), float(room->height));
    DrawTheRoom(g_VisibleArea);
}

// The cursor sprite at the mouse's window position, never culled.
void DrawCursor()
{
    const CSprite* sprite = Sprite_Get(g_GameState.cursorSprite);
    if (!sprite)
        return;
    Matrix view;
    Matrix_Identity(&view);
    // Moves the origin to the middle of the window: in a 1280x720 window the point (640, 360)
    // lands on (0, 0).
    view.m[3][0] = -WindowWidth() / 2.0f;
    view.m[3][1] = -WindowHeight() / 2.0f;
    view.m[3][2] = 16000.0f;
    Matrix_Set(MATRIX_VIEW, view);
    // The previous setting is saved and put back, since the flag is global and would otherwise
    // stay on for later drawing.
    const bool culling = g_NoCulling;
    g_NoCulling = true;
    sprite->Draw(float(g_Frame.roomFrameCounter), float(g_IOFrame.deviceX[0]), float(g_IOFrame.deviceY[0]), 1.0f, 1.0f,
                 0.0f, 0xFFFFFF, 1.0f);
    g_NoCulling = culling;
}

void SetGUIProjection()
{
    g_DrawingGUI = true;
    GUI_SetupForDrawing();
}

void DrawGUI()
{
    SetGUIProjection();
    // Copied after the setup, so all three events get the same rectangle even if one of them
    // changes the global.
    const GR_Area rect = g_GUIRect;
    Layers_PerformEvent(rect, EVENT_DRAW, EVENT_DRAW_GUI_BEGIN);
    Layers_PerformEvent(rect, EVENT_DRAW, EVENT_DRAW_GUI);
    Layers_PerformEvent(rect, EVENT_DRAW, EVENT_DRAW_GUI_END);
    g_DrawingGUI = false;
}

// The room into the application surface (or the back buffer), through its views.
void DrawIntoApplicationSurface(CRoom* room, bool* deferredClear)
{
    Graphics_SetViewport(0, 0, DrawStage_WindowWidth(), DrawStage_WindowHeight());
    SetDefaultView(0.0f, 0.0f, WindowWidth(), WindowHeight());
    g_DrawStage.portScaleX = g_DrawStage.portScaleY = 1.0f;
    const bool cleared = Layers_PerformPreDraw(WindowRect(), EVENT_DRAW, EVENT_PRE_DRAW, room->clearDisplay);
    // An application surface the device had no room for is made again next
    // frame; this one is drawn into the window, where the surface would show.
    const bool intoSurface = g_DrawStage.appSurfaceInUse && Surface_Exists(g_Surfaces.applicationSurface);
    *deferredClear = false;
    // With a surface in use the window's clear waits until DrawRoom has the window as target
    // again. Without one the room is drawn straight into the window, so the clear must come first.
    if (room->clearDisplay && !cleared) {
        if (intoSurface)
            *deferredClear = true;
        else
            GR_Draw_Clear(DrawStage_WindowColour());
    }
    const bool bound = intoSurface && Surface_SetTarget(0, g_Surfaces.applicationSurface);
    Room_UpdateViews();
    // A room without layers takes the legacy walk, whose merge needs its tiles in depth order.
    if (room->layerCount == 0)
        room->SortTiles();
    g_DrawStage.viewSurfaceSet = false;
    const FrameArea area = AreaOf(intoSurface);
    if (room->viewsEnabled)
        DrawViews(room, area);
    else
        DrawWholeRoom(room, area);
    // Reset only if the target was set; an extra reset would upset the stack that DrawRoom checks
    // afterwards.
    if (bound) {
        const int64_t start = NowMicroseconds();
        Surface_ResetTarget();
        AddClearTime(start);
    }
}

}  // namespace

void DrawRoom()
{
    ProfilerScope section(PROFILE_DRAW_ROOM);
    CRoom* room = Room_Current;
    if (!room)
        return;
    PrepareApplicationSurface();
    bool deferredClear = false;
    DrawIntoApplicationSurface(room, &deferredClear);
    Graphics_SetViewport(0, 0, DrawStage_WindowWidth(), DrawStage_WindowHeight());
    Graphics_SetView(0.0f, 0.0f, WindowWidth(), WindowHeight(), 0.0f);
    // The post-draw event covers the window unscaled, so the scales are 1 while it runs and are
    // put back for what follows.
    const float savedScaleX = g_DrawStage.portScaleX;
    const float savedScaleY = g_DrawStage.portScaleY;
    g_DrawStage.portScaleX = g_DrawStage.portScaleY = 1.0f;
    // Must precede the post-draw event and the copy of the surface, which would both be wiped
    // otherwise.
    if (deferredClear)
        GR_Draw_Clear(DrawStage_WindowColour());
    Layers_PerformEvent(WindowRect(), EVENT_DRAW, EVENT_POST_DRAW);
    // A target left set by an event would catch the rest of the frame, so the copy, the GUI and
    // the cursor are skipped.
    if (g_Surfaces.stackCount != 0) {
        Error_Print("Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
        return;
    }
    g_DrawStage.portScaleX = savedScaleX;
    g_DrawStage.portScaleY = savedScaleY;
    // The room leaves its last draw depth behind, -13000 after a legacy room, and the copy should
    // not inherit it.
    if (g_GameVersion2)
        GR_SetDrawDepth(0.0f);
    if (g_DrawStage.appSurfaceAutoDraw && g_DrawStage.appSurfaceInUse)
        AppSurface_DrawToWindow(g_Surfaces.applicationSurface, 0.0f, 0.0f, WindowWidth(), WindowHeight(),
                                g_D3D.appSurfaceFlag, g_D3D.interpolate, true);
    DrawGUI();
    DrawCursor();
    g_DrawStage.viewCurrent = 0;
}

// Needs a current room, which DrawRoom has checked before any view is drawn.
void DrawTheRoom(const GR_Area& rect)
{
    ProfilerScope section(PROFILE_DRAW_THE_ROOM);
    g_VisibleArea = rect;
    Graphics_MarkViewChanged();
    CRoom* room = Room_Current;
    uint32_t flags = room->clearDisplay ? GR_CLEAR_DEPTH : 0;
    uint32_t colour = 0;
    if (room->showColour) {
        // The alpha byte is forced to opaque: 0x00102030 becomes 0xFF102030.
        colour = uint32_t(room->colour) | 0xFF000000u;
        flags |= GR_CLEAR_COLOUR;
    }
    if (flags != 0) {
        const int64_t start = NowMicroseconds();
        VertexBuilder_Flush();
        // Depth is cleared along with the colour even if clearDisplay is off. With clearDisplay
        // alone the colour stays 0 and unused, as its flag is not set.
        GR_D3D_Clear(colour, 1.0f, flags | GR_CLEAR_DEPTH);
        AddClearTime(start);
    }
    Layers_PerformEvent(rect, EVENT_DRAW, EVENT_DRAW_BEGIN);
    if (room->layerCount > 0)
        DrawLayers(rect);
    else
        DrawLegacyRoom(room, rect);
    Layers_PerformEvent(rect, EVENT_DRAW, EVENT_DRAW_END);
}

void Room_UpdateWindowSize(CRoom* room)
{
    // Ports come from scripts and saved games: their sums are made in 64 bits.
    int64_t wide = room->width;
    int64_t high = room->height;
    if (room->viewsEnabled) {
        // The floor of 8 also holds when no view is visible. Ports of 640 at x 0 and x 640 give a
        // width of 1280.
        wide = high = 8;
        for (const RoomView& view : room->views) {
            if (!view.visible)
                continue;
            wide = std::max(wide, int64_t(view.xport) + view.wport);
            high = std::max(high, int64_t(view.yport) + view.hport);
        }
    }
    // Capping at the display's maximum brings the 64-bit sums back into the range of int32_t
    // before the conversion.
    const auto width = int32_t(std::min<int64_t>(wide, GR_D3D_GetMaxDisplayWidth()));
    const auto height = int32_t(std::min<int64_t>(high, GR_D3D_GetMaxDisplayHeight()));
    if (width != Window_GetStoredWidth() || height != Window_GetStoredHeight())
        Graphics_SetDisplaySize(width, height);
}

void AppSurface_DrawToWindow(int32_t surface, float x, float y, float width, float height, bool keepAspect, bool,
                             bool resetStates)
{
    // Earlier batches must go out under their own render states, before those are changed below.
    VertexBuilder_Flush();
    const Surface* record = Surface_Get(surface);
    if (!record || record->page < 0)
        return;
    if (resetStates) {
        // Set on the device past the state manager, whose FlushAll at the end brings its own
        // states back. With blending off, the picture replaces what is behind it whatever its
        // alpha.
        for (const int32_t state : {RS_CULLMODE, RS_ZENABLE, RS_LIGHTING, RS_FOGENABLE, RS_ALPHABLENDENABLE,
                                    RS_ALPHATESTENABLE, RS_STENCILENABLE})
            GR_D3D_SetRenderState(state, 0);
    }
    if (keepAspect && record->width > 0 && record->height > 0) {
        const float surfaceWidth = float(record->width);
        const float surfaceHeight = float(record->height);
        // A 640x480 surface in 800x800 needs a height of 600, so y moves down by 100. In 1280x720
        // it would need 960, more than there is, so the width shrinks to 960 and x moves right by
        // 160. An exact fit changes nothing.
        const float keptHeight = width / (surfaceWidth / surfaceHeight);
        if (height > keptHeight) {
            const float pictureHeight = surfaceHeight / surfaceWidth * width;
            y += (height - pictureHeight) / 2.0f;
            height = pictureHeight;
        } else if (height < keptHeight) {
            const float pictureWidth = surfaceWidth / surfaceHeight * height;
            x += (width - pictureWidth) / 2.0f;
            width = pictureWidth;
        }
    }
    Surface_DrawStretched(surface, x, y, width, height, 0xFFFFFF, 1.0f);
    // The stretched surface has to be drawn while the states set above still hold.
    VertexBuilder_Flush();
    if (resetStates)
        g_RenderStateManager.FlushAll();
}
