// The camera manager's part in loading the game data.
#pragma once

// Destroys every camera before a game is loaded.
void CameraManager_FreeAll();
// Creates the default camera and records its id.
void Camera_CreateDefault();
