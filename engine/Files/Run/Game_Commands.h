// The room and game commands behind room_goto_next, room_goto_previous,
// game_restart and game_end: requests that the frame carries out.
#pragma once

// The next or previous room of the room order; past either end the game aborts.
void Command_GotoNextRoom();
void Command_GotoPreviousRoom();
void Command_RestartGame();
// Runs the game-end code once, then asks the frame to end the game.
void Command_EndGame();
// True while the game-end code runs.
bool Game_IsEnding();
