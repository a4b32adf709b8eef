/*
 * Starts the device on the game window and pushes the render states through the shared manager.
 */
#include "Files/Graphics/Graphics_Load.h"

#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Window/Window.h"

bool GR_D3D_Init(int32_t width, int32_t height, uint32_t flags)
{
    return GR_D3D_Init(Window_Handle(), width, height, flags);
}

void RenderState_PushInitial()
{
    g_RenderStateManager.PushState();
}
