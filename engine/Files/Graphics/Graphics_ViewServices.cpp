/*
 * Provides the view services used while no camera is installed: saving reports that there is no
 * active camera, and setting or restoring a view goes straight to Graphics_SetView.
 */
#include "Files/Graphics/Graphics_ViewServices.h"

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"

namespace {

bool SaveCameraView(SurfaceStackEntry&)
{
    return false;
}

void RestoreView(const SurfaceStackEntry& entry)
{
    const float* area = entry.viewArea;
    // The saved area holds x, y, width, height and angle, in that order.
    Graphics_SetView(area[0], area[1], area[2], area[3], area[4]);
}

bool DefaultCameraIsNot2D()
{
    return false;
}

void AfterLastTargetReset() { }

}  // namespace

GraphicsViewServices g_GraphicsViewServices = {
    SaveCameraView, Graphics_SetView, RestoreView, DefaultCameraIsNot2D, AfterLastTargetReset,
};
