// The compiled game's side of the link with the runner.
#pragma once

struct GameLinkRecord;

// Fills the record with the game's tables; false: the game data is not embedded.
bool Game_FillLinkRecord(GameLinkRecord* record);

// The game's string constants: made before the runner starts the game and
// freed after it has finished (the runtime's strings work in between).
void Game_InitConstants();
void Game_FreeConstants();
