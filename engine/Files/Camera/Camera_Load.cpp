#include "Files/Camera/Camera_Load.h"

void CameraManager_FreeAll() {}

void Camera_CreateDefault() {}
