// What surface targets and tiled drawing ask of the cameras above them in
// a game of the second format. The world installs its cameras at start-up;
// until then there are none and the plain view serves.
#pragma once

struct SurfaceStackEntry;

struct GraphicsViewServices {
    // Stores the active camera's view area and matrices in the entry; false
    // when no camera is active.
    bool (*saveCameraView)(SurfaceStackEntry& entry);
    // Makes a surface target's view: the active camera's default view.
    void (*setCameraView)(float x, float y, float width, float height, float angle);
    // Gives the active camera back the view an entry saved.
    void (*restoreCameraView)(const SurfaceStackEntry& entry);
    // True when the active camera is not a 2-D one.
    bool (*cameraIsNot2D)();
    // Runs once the last surface target is reset.
    void (*afterLastTargetReset)();
};

extern GraphicsViewServices g_GraphicsViewServices;
