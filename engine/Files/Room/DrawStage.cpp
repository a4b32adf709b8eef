/*
 * Holds the draw stage's shared state, puts it back to its starting values in two separate resets,
 * one for the application surface and one for the GUI, and answers the window's size and colour
 * from the display and option globals.
 */
#include "Files/Room/DrawStage.h"

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Room/GUI_View.h"
#include "Lumbrix/Options.h"

DrawStageState g_DrawStage;
bool Draw_EventsEnabled = true;

void DrawStage_Reset()
{
    // Freed before the id is overwritten, since the id is the handle to it.
    Surface_Free(g_Surfaces.applicationSurface, true);
    g_Surfaces.applicationSurface = SURFACE_NO_APPLICATION;
    g_Surfaces.applicationWidth = g_Surfaces.applicationHeight = -1;
    g_DrawStage.resizeWidth = g_DrawStage.resizeHeight = -1;
    g_DrawStage.appSurfaceAutoDraw = true;
    g_DrawStage.resizePending = false;
    g_DrawStage.viewSurfaceSet = false;
}

void DrawStage_ResetGUI()
{
    // A fresh state supplies the GUI values, so they follow the initialisers in the struct.
    const DrawStageState defaults;
    g_DrawStage.guiWidth = defaults.guiWidth;
    g_DrawStage.guiHeight = defaults.guiHeight;
    g_DrawStage.guiMaximise = defaults.guiMaximise;
    g_DrawStage.guiOffsetX = defaults.guiOffsetX;
    g_DrawStage.guiOffsetY = defaults.guiOffsetY;
    g_DrawStage.guiScaleX = defaults.guiScaleX;
    g_DrawStage.guiScaleY = defaults.guiScaleY;
    g_DrawStage.portScaleX = g_DrawStage.portScaleY = 1.0f;
    g_DrawingGUI = false;
}

int32_t DrawStage_WindowWidth()
{
    return g_Display.displayWidth;
}

int32_t DrawStage_WindowHeight()
{
    return g_Display.displayHeight;
}

uint32_t DrawStage_WindowColour()
{
    // The OR replaces whatever the top byte held: 0x00123456 becomes 0xFF123456.
    return g_Options.windowColour | 0xFF000000u;
}
