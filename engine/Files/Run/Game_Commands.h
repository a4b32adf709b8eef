// The room and game commands behind room_goto_next, room_goto_previous,
// game_restart and game_end: requests that the frame carries out.
#pragma once

#include <cstdint>

// The next or previous room of the room order; past either end the game aborts.
void Command_GotoNextRoom();
void Command_GotoPreviousRoom();
void Command_RestartGame();
// Runs the game-end code once, then asks the frame to end the game.
void Command_EndGame();
// game_end: keeps the exit code when there is one; unless the game-end code
// is running, writes the end line and ends the game.
void Command_EndGameWithExitCode(bool hasExitCode, int32_t exitCode);
// True while the game-end code runs.
bool Game_IsEnding();
