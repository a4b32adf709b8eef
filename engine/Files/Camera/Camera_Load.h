// The camera manager's part in loading the game data and in ending the game.
#pragma once

// Destroys every camera before a game is loaded.
void CameraManager_FreeAll();
// Creates the default camera and records its id.
void Camera_CreateDefault();
// Destroys every camera and empties the slot table after a game has ended.
void CameraManager_Shutdown();
