// In-place edits of an array object's element block, apart from the
// checks and messages of the builtins that call them.
#pragma once

#include <cstdint>

#include "Files/Code/Value/Array.h"

// Makes room for count elements at index: the elements from index move up
// and the new slots read as the real 0. An index past the end adds the slots
// at the end instead. False when the length would pass 32 bits or memory runs out.
bool Array_InsertSlots(RefDynamicArrayOfRValue* array, int32_t index, int32_t count);
// Frees count elements from index (limited to the end) and closes the gap.
void Array_DeleteRange(RefDynamicArrayOfRValue* array, int32_t index, int32_t count);
// Moves the last element into out (released first) and shortens the array; false when it is empty.
bool Array_PopLast(RefDynamicArrayOfRValue* array, RValue* out);
// Three-way deep comparison: the length of b minus that of a when they
// differ, else the first non-zero comparison of b's element against a's
// (numbers within the math epsilon are equal); 0 when equal. Arrays that
// hold themselves compare equal where the same pair comes round again.
int Array_Compare(const RefDynamicArrayOfRValue* a, const RefDynamicArrayOfRValue* b);
