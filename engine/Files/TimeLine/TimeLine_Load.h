// The time-line table's part in loading and preparing the game data.
#pragma once

#include <cstdint>

class CTimeLine;

// Deletes the time lines and their names and starts an empty table.
void TimeLine_FreeAll();
// Reads TMLN: a count, then one record offset per slot (0 = empty slot). A
// record or moment outside the game data fails the load.
bool TimeLine_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
bool TimeLine_Prepare();

// The table's slots as the reader fills them. Sets the length of the table
// (new slots empty, slots past it deleted); false when it cannot grow.
bool TimeLine_SetCount(int32_t count);
// Puts a time line and its name (null for none) into a slot below the count,
// deleting what the slot held.
void TimeLine_SetSlot(int32_t index, CTimeLine* timeLine, const char* name);
