// The background table: backgrounds by index with a parallel array of their
// names (copies made here). An empty slot holds no background.
#pragma once

#include <cstdint>

class CBackground;

// None outside the table or for an empty slot.
CBackground* Background_Get(int32_t index);
bool Background_Exists(int32_t index);
// The lowest index whose name matches byte for byte, or -1.
int32_t Background_Find(const char* name);
// "<undefined>" outside the table or for an empty slot.
const char* Background_GetName(int32_t index);
int32_t Background_Count();
// The size of a background's image; 0 when there is none.
int32_t Background_GetWidth(int32_t index);
int32_t Background_GetHeight(int32_t index);

// Grows or shrinks the table; new slots are empty.
bool Background_SetCount(int32_t count);
// Puts a background (owned from now on) and its name (a block of the memory
// manager, owned too) into a slot, freeing what was there.
void Background_SetSlot(int32_t index, CBackground* background, char* name);

// Empties the table before the game data is loaded again.
void Background_FreeAll();
// The same at shutdown, the backgrounds' textures first.
void Background_Free();
