// The game's run: starting it, one frame, and ending it.
#pragma once

#include <cstdint>

// Enters the running state: the first room and the game start events.
void Run_Start();
// One frame of the main loop; returns the frame rate it used.
int32_t Run_Frame();
// The first room and the game start events.
void Run_StartGame();
// The room end and game end events, then every room copy is freed.
void Run_EndGame();
// Ends the current room and starts the one with that index.
void SwitchRoom(int32_t roomIndex);
