// How the surface target stack points the cameras: filled by the draw stage.
#pragma once

class CCamera;

// Set while the draw stage runs the GUI pass.
extern bool g_DrawingGUI;

// Points a camera at a view area (angle in degrees); nothing without a camera.
void Camera_SetViewArea(float x, float y, float width, float height, float angle, CCamera* camera);
// Camera_SetViewArea on the default camera, which becomes the active camera.
void Camera_SetDefaultView(float x, float y, float width, float height, float angle);
// Puts back the GUI pass's view after the last surface target of the pass is reset.
void GUI_RestoreView();
