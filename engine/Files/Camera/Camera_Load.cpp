/*
 * Forwards the load and shutdown steps to g_CameraManager; the default camera's id comes from
 * CreateCamera.
 */
#include "Files/Camera/Camera_Load.h"

#include "Files/Camera/CameraManager.h"

void CameraManager_FreeAll()
{
    g_CameraManager.FreeAll();
}

void CameraManager_Shutdown()
{
    g_CameraManager.Release();
}

void Camera_CreateDefault()
{
    g_DefaultCameraId = g_CameraManager.CreateCamera()->id;
}
