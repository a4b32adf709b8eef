/*
 * Stores the speed unchanged; only GameSpeed_GetFPS replaces zero or less with 30.
 */
#include "Files/Run/GameSpeed.h"

double g_GameSpeedFPS = 0.0;

void GameSpeed_SetFPS(double fps)
{
    g_GameSpeedFPS = fps;
}

double GameSpeed_GetFPS()
{
    return g_GameSpeedFPS > 0.0 ? g_GameSpeedFPS : 30.0;
}
