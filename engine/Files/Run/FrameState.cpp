/*
 * Returns drawing and frame counting to their starting values: draw colour and game speed only for
 * version-2 games, the room frame counter and texture filter for all.
 */
#include "Files/Run/FrameState.h"

#include "Files/Graphics/Graphics_Load.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Option/Options.h"
#include "Files/Run/GameHeader.h"
#include "Files/Run/GameSpeed.h"

FrameState g_Frame;

void Run_ResetFrameState()
{
    if (g_GameVersion2) {
        Draw_SetColour(g_Options.resetDrawColour);
        GameSpeed_SetFPS(g_GameHeader.gameSpeed);
    }
    g_Frame.roomFrameCounter = 0;
    Graphics_SetTextureFilterAll(g_D3D.interpolate);
}
