// The camera manager's part in loading the game data; filled by the cameras issue.
#pragma once

#include <cstdint>

void CameraManager_FreeAll();
void Camera_CreateDefault();
