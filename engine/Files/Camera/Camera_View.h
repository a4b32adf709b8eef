// Pointing cameras at view areas, for the draw stage, the surface target
// stack and the layer effects. Repeated areas of 2-D cameras come from a
// small cache of camera states instead of rebuilt matrices.
#pragma once

class CCamera;

constexpr int CAMERA_AREA_CACHE_SIZE = 16;

// Points a camera at a view area (angle in degrees) and applies it; nothing without a camera.
void Camera_SetViewArea(float x, float y, float width, float height, float angle, CCamera* camera);
// Camera_SetViewArea on the default camera, which becomes the active camera.
void Camera_SetDefaultView(float x, float y, float width, float height, float angle);
