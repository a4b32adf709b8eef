// The game speed the header sets; the frame issue builds the record around it.
#pragma once

#include <cstdint>

extern double g_GameSpeedFPS;

void GameSpeed_SetFPS(double fps);
// The frames per second the game runs at; 30 while no speed is set.
double GameSpeed_GetFPS();
