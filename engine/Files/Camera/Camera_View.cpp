#include "Files/Camera/Camera_View.h"

bool g_DrawingGUI = false;

void Camera_SetViewArea(float, float, float, float, float, CCamera*) {}

void Camera_SetDefaultView(float, float, float, float, float) {}

void GUI_RestoreView() {}
