// The draw stage's own state: the application surface's switches and sizes,
// the view being drawn, the port scales, the GUI settings and the time spent
// in clears.
#pragma once

#include <cstdint>

#include "Files/Graphics/Matrix.h"

// The GUI offsets' value for "no offset".
constexpr float GUI_NO_OFFSET = 2147483648.0f;

struct DrawStageState {
    bool appSurfaceEnabled = true;
    bool appSurfaceAutoDraw = true;
    bool appSurfaceInUse = true;
    int32_t restoreWidth = -1;
    int32_t restoreHeight = -1;
    // surface_resize of the application surface, taken up by the next DrawRoom.
    bool resizePending = false;
    // The device had no room for the application surface at the last try.
    bool appSurfaceShort = false;
    int32_t resizeWidth = -1;
    int32_t resizeHeight = -1;
    // The view being drawn; 0 outside the view loop.
    int32_t viewCurrent = 0;
    // View-port units to application-surface pixels.
    float portScaleX = 1.0f;
    float portScaleY = 1.0f;
    // -1: not set.
    int32_t guiWidth = -1;
    int32_t guiHeight = -1;
    bool guiMaximise = false;
    float guiOffsetX = GUI_NO_OFFSET;
    float guiOffsetY = GUI_NO_OFFSET;
    float guiScaleX = 1.0f;
    float guiScaleY = 1.0f;
    Matrix windowToGui{};
    // Microseconds spent in target clears and in leaving the application surface.
    int64_t clearTime = 0;
    bool viewSurfaceSet = false;
};
extern DrawStageState g_DrawStage;

// The draw-event switch (draw_enable_drawevent): while off, the frame runs
// no draw stage, so no draw event, and presents nothing.
extern bool Draw_EventsEnabled;

// Game end: the application surface freed, sizes unknown, auto-draw on, nothing pending.
void DrawStage_Reset();
// The room-table reset: the GUI settings, the port scales and the GUI-pass flag.
void DrawStage_ResetGUI();
// The window's drawing size (the back buffer).
int32_t DrawStage_WindowWidth();
int32_t DrawStage_WindowHeight();
// The window colour with alpha 255.
uint32_t DrawStage_WindowColour();
