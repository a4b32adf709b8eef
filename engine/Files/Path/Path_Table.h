// The path table: paths by index with a parallel array of their names
// (copies). Deleted slots stay empty and their numbers are never reused.
#pragma once

#include <cstdint>

class CPath;

// None outside the table or for an empty slot.
CPath* Path_Get(int32_t index);
bool Path_Exists(int32_t index);
// "<undefined>" outside the table or for an empty slot.
const char* Path_GetName(int32_t index);
// The lowest index of an existing path with exactly that name, or -1.
int32_t Path_Find(const char* name);
int32_t Path_Count();
int32_t Path_CountExisting();

// A new empty path named "__newpath<index>".
int32_t Path_Add();
// A copy of the path, or -1 for none.
int32_t Path_Duplicate(int32_t index);
bool Path_Assign(int32_t destination, int32_t source);
bool Path_Delete(int32_t index);

// Resizes the table to exactly count slots; new slots are empty.
void Path_SetCount(int32_t count);
// Puts a path (owned from now on) and a copy of its name into a slot,
// freeing what was there.
void Path_SetSlot(int32_t index, CPath* path, const char* name);

void Path_Init();
