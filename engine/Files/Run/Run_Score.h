// The high-score table: ten entries, best first, kept in "hiscore.dat" in
// the save area.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t HIGHSCORE_ENTRIES = 10;
// The longest name a record may hold; a longer stored length ends a load.
constexpr uint32_t HIGHSCORE_MAX_NAME = 256;

// Every entry with a fresh copy of the default name and score 0; neither
// marks the table as changed.
void HighScore_Init();
void HighScore_Clear();
// Goes in before the first entry with a smaller score; nothing when none is smaller.
void HighScore_Add(const char* name, int32_t value);
// Positions 1 to 10; "" and 0 outside them, "" for an entry without a name.
const char* HighScore_GetName(int32_t position);
int32_t HighScore_GetValue(int32_t position);

// Reads "hiscore.dat" from the save area; a missing, foreign or short file
// leaves the table as it is.
void HighScore_Load();
// Writes "hiscore.dat" whole when the table changed.
void HighScore_Save();
// The save at shutdown, then the names freed.
void HighScore_Free();

// The file's bytes, and the table from them: the entries read before a
// record that does not fit stay.
std::vector<uint8_t> HighScore_Encode();
void HighScore_Decode(const uint8_t* bytes, uint32_t size);
