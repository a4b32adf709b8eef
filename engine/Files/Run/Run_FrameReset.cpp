/*
 * Puts back the state a game starts with: lives, score, frame counter, cursor and texture filter,
 * plus draw colour and speed when g_GameVersion2 is set.
 */
#include "Files/Run/Run_Frame.h"

#include "Files/Graphics/Graphics_Load.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Variable/Variable_GameState.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"
#include "Lumbrix/Options.h"
#include "Window/Window.h"
#include "Window/WindowRequests.h"
#include "host/window/Window.h"

void Run_ResetFrameState()
{
    if (g_GameVersion2) {
        Draw_SetColour(g_Options.resetDrawColour);
        GameSpeed_SetFPS(g_GameHeader.gameSpeed);
    }
    g_GameState.lives = -1;
    g_GameState.score = 0;
    g_Frame.roomFrameCounter = 0;
    g_GameState.transitionKind = 0;
    g_GameState.cursorSprite = -1;
    Run_ApplyCursorOption();
    Graphics_SetTextureFilterAll(g_D3D.interpolate);
}

void Run_ApplyCursorOption()
{
    Window_SetCursor(Option_Is(OPTION_SHOW_CURSOR) ? 0 : -1);
    // Passed on only when the host window exists; without one, only Window_SetCursor has been
    // told.
    if (g_Window.handle)
        g_Window.handle->SetCursor(g_Window.cursor);
}
