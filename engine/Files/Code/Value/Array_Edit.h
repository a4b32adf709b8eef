// Edits of an array object's elements, apart from the checks and messages
// of the builtins that call them.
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

// Writes value into elements count - 1 down to 0 of the array container
// holds, so that its block grows once; a null value writes only the last
// element, the real 0, the slots before it reading 0 as new slots do. False
// when the array could not grow to count elements.
bool Array_Fill(RValue* container, const RValue* value, VXObjectBase* self, int32_t count);
// Writes count values into the elements from index of the array container
// holds, the last first, with the array's own owner current so that the
// array itself changes rather than a copy.
void Array_WriteValues(RValue* container, int32_t index, const RValue* values, int32_t count, VXObjectBase* self);
// Copies length elements from sourceIndex of source into dest from
// destIndex, the last first; elements that either side lacks (before the
// source's start or past its end, before the destination's start or at
// 2^31 - 1 and beyond) are skipped.
void Array_CopyRange(RValue* dest, int64_t destIndex, const RefDynamicArrayOfRValue* source, int64_t sourceIndex,
                     int64_t length, VXObjectBase* self);
