// The compiled game's side of the link with the runner.
#pragma once

struct GameLinkRecord;

// Fills the record with the game's tables; false: the game data is not embedded.
bool Game_FillLinkRecord(GameLinkRecord* record);
