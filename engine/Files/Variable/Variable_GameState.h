// The game-wide values that script code reads and writes through the game
// variables and the saved game keeps: score, lives and health with their
// caption switches and texts, the room transition, the cursor sprite, the
// font page size, and the working directory.
#pragma once

#include <cstdint>

struct RefString;

struct GameState {
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100.0;
    bool showScore = true;
    bool showLives = false;
    bool showHealth = false;
    // Set once the game has written show_score.
    bool showScoreSet = false;
    int32_t transitionKind = 0;
    int32_t cursorSprite = -1;
    // The starting size of a glyph-cache page, in pixels.
    int32_t fontTexturePageSize = 1024;
    // Caption texts; null for none.
    RefString* captionScore = nullptr;
    RefString* captionLives = nullptr;
    RefString* captionHealth = nullptr;
    // The game file's directory with its separator; null until the game file is known.
    char* workingDirectory = nullptr;
};
extern GameState g_GameState;

// The start-up values (early initialisation): caption_health is "Health: ".
void Variable_InitGameState();
// Frees the caption texts and the working directory (the end of a run).
void Variable_FreeGameState();

// The working directory from the game file's path, once per run.
void Variable_InitWorkingDirectory();
