// Finding and reading the game data file.
#pragma once

#include <cstdint>

// The whole game file in memory for the whole run; resources refer into it.
extern uint8_t* g_GameData;
extern uint32_t g_GameDataSize;
// True when the game file was found in the program's files, false when in the save area.
extern bool g_GameFileInBundle;

// Finds and reads the game file, "options.ini" and the debug-information
// file beside it; ends the process when no game file can be read.
void RunnerLoadGame();
// Frees the file read by RunnerLoadGame.
void RunnerLoadGame_Free();

// The function through which the game compiled into the executable fills
// its link record; main hands it over before WinMain runs.
struct GameLinkRecord;
using GameLinkFiller = bool (*)(GameLinkRecord* record);
void Runner_SetGameLinkFiller(GameLinkFiller filler);
