// The GUI pass's projection: GUI coordinates (the GUI size, or the
// application surface's) mapped onto the part of the window that shows the
// application surface, or maximised with their own scale and offset.
#pragma once

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Matrix.h"

// Set while the draw stage runs the GUI pass.
extern bool g_DrawingGUI;
// The GUI pass's visible area.
extern GR_Area g_GUIRect;

struct GUITransform {
    Matrix view;
    Matrix inverse;  // window pixels to GUI coordinates
    float scaleX, scaleY;
    float offsetX, offsetY;
};

// Also stores the window-to-GUI matrix and the GUI rectangle.
GUITransform GUI_BuildMatrices();
// Viewport to the window, GUI projection and view, GUI visible area.
void GUI_SetupForDrawing();
// After a GUI setting changes: the view matrix and the GUI rectangle again.
void GUI_UpdateProjection();
// One window point in GUI coordinates through the window-to-GUI matrix, unrounded.
void GUI_WindowToGui(float x, float y, float* guiX, float* guiY);
