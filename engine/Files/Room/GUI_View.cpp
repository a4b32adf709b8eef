/*
 * Works out how GUI coordinates land in the window, from the window size, the GUI settings and the
 * rectangle that shows the application surface. GUI_BuildMatrices does the arithmetic and also
 * leaves the window-to-GUI matrix and the GUI rectangle in globals. Drawing setup copies that
 * rectangle after the build, and GUI_WindowToGui uses whatever matrix the last build stored, so a
 * changed size or setting shows there only after another build.
 */
#include "Files/Room/GUI_View.h"

#include <cmath>

#include "Files/Code/Value/RValueConvert.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/WindowView.h"

bool g_DrawingGUI = false;
GR_Area g_GUIRect = {};

namespace {

constexpr float kGUIEyeZ = 16000.0f;

// The GUI takes the application surface's size while the surface exists,
// and in the frames drawn where it would show when the device has no room
// for it, so that a HUD stays where those frames put the room.
bool GUIOfApplicationSurface()
{
    if (Surface_Exists(g_Surfaces.applicationSurface))
        return true;
    return g_DrawStage.appSurfaceInUse && g_DrawStage.appSurfaceShort && g_Surfaces.applicationWidth > 0 &&
        g_Surfaces.applicationHeight > 0;
}

float GUIWidth()
{
    if (g_DrawStage.guiWidth != -1)
        return float(g_DrawStage.guiWidth);
    return float(GUIOfApplicationSurface() ? g_Surfaces.applicationWidth : DrawStage_WindowWidth());
}

float GUIHeight()
{
    if (g_DrawStage.guiHeight != -1)
        return float(g_DrawStage.guiHeight);
    return float(GUIOfApplicationSurface() ? g_Surfaces.applicationHeight : DrawStage_WindowHeight());
}

float MaximisedOffset(float windowSize, float offset)
{
    // View space has its origin at the window's centre, so minus half the window puts GUI 0 at the
    // left or top edge. The floor keeps it on whole pixels: 1281 gives -640.
    const float centre = -std::floor(windowSize / 2.0f);
    return offset == GUI_NO_OFFSET ? centre : centre + offset;
}

Matrix ScaleTranslate(float sx, float sy, float tx, float ty, float tz)
{
    Matrix m;
    Matrix_Identity(&m);
    // Points are row vectors: scale sits on the diagonal and translation in the last row, as
    // GUI_WindowToGui reads them.
    m.m[0][0] = sx;
    m.m[1][1] = sy;
    m.m[3][0] = tx;
    m.m[3][1] = ty;
    m.m[3][2] = tz;
    return m;
}

void SetupProjection()
{
    const float w = float(DrawStage_WindowWidth());
    const float h = float(DrawStage_WindowHeight());
    Graphics_SetViewport(0, 0, DrawStage_WindowWidth(), DrawStage_WindowHeight());
    Matrix projection;
    // The negative height turns the y axis over, so that GUI y grows downwards.
    Matrix_BuildOrtho(&projection, w, -h, 1.0f, 32000.0f);
    const GUITransform gui = GUI_BuildMatrices();
    Matrix_SetViewProjection(nullptr, &gui.view, &projection);
}

}  // namespace

GUITransform GUI_BuildMatrices()
{
    const float w = float(DrawStage_WindowWidth());
    const float h = float(DrawStage_WindowHeight());
    GUITransform gui;
    if (g_DrawStage.guiMaximise) {
        gui.offsetX = MaximisedOffset(w, g_DrawStage.guiOffsetX);
        gui.offsetY = MaximisedOffset(h, g_DrawStage.guiOffsetY);
        gui.scaleX = g_DrawStage.guiScaleX;
        gui.scaleY = g_DrawStage.guiScaleY;
    } else {
        // Only the rectangle's size is used, so the GUI is centred in the window. Shown at 1280
        // wide, a GUI of 640 gets scale 2 and offset -640: GUI x 0 lands at -640 and 640 at +640.
        const AppSurfaceRect shown = Window_GetAppSurfaceRect();
        const float shownWidth = float(shown.right - shown.left);
        const float shownHeight = float(shown.bottom - shown.top);
        gui.scaleX = shownWidth / GUIWidth();
        gui.scaleY = shownHeight / GUIHeight();
        gui.offsetX = -shownWidth / 2.0f;
        gui.offsetY = -shownHeight / 2.0f;
    }
    const float sx = gui.scaleX, sy = gui.scaleY, ox = gui.offsetX, oy = gui.offsetY;
    gui.view = ScaleTranslate(sx, sy, ox, oy, kGUIEyeZ);
    // Window pixels count from the corner, the view from the centre, hence the added half window.
    // In a window 1600 wide with scale 2 and offset -640, the translation is -(800 - 640) / 2 =
    // -80, so pixel 160 gives GUI x 0.
    gui.inverse = ScaleTranslate(1.0f / sx, 1.0f / sy, -(w / 2.0f + ox) / sx, -(h / 2.0f + oy) / sy, -1.0f);
    // The rectangle below undoes the view at the window's edges, rounding outwards so that partly
    // shown units count. With the same numbers it runs from -80 to 720, taking in the bars beside
    // a 640-wide GUI.
    g_DrawStage.windowToGui = gui.inverse;
    // A window or GUI of no size divides by a zero scale: those edges take the
    // integer indefinite value, as the processor's conversion gives it.
    g_GUIRect = {
        float(Real_ToInt32(std::floor((-w / 2.0f - ox) / sx))), float(Real_ToInt32(std::floor((-h / 2.0f - oy) / sy))),
        float(Real_ToInt32(std::ceil((w / 2.0f - ox) / sx))), float(Real_ToInt32(std::ceil((h / 2.0f - oy) / sy)))};
    return gui;
}

void GUI_SetupForDrawing()
{
    SetupProjection();
    g_VisibleArea = g_GUIRect;
    Graphics_MarkViewChanged();
}

void GUI_UpdateProjection()
{
    const GUITransform gui = GUI_BuildMatrices();
    // The projection depends on the window's size alone, so a changed GUI setting needs only the
    // view set again.
    Matrix_Set(MATRIX_VIEW, gui.view);
    Graphics_MarkViewChanged();
}

void GUI_WindowToGui(float x, float y, float* guiX, float* guiY)
{
    const Matrix& m = g_DrawStage.windowToGui;
    *guiX = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
    *guiY = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
}
