// The high-score table, kept in "hiscore.dat" in the save area.
#pragma once

// Prepares the ten entries with the default name and score 0.
void HighScore_InitTable();
// Writes the table back to "hiscore.dat" and frees it.
void HighScore_Free();
