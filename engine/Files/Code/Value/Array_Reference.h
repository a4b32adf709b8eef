// The pointer value array_get hands out for writing. It names its array and
// index, not the cell's address: the game may keep it while the array is
// resized or freed. It carries the reference flag (PointerValue.h), and its
// pointer word is an odd number with the reference tag, which no value's
// address is, mapped to the array and the index while the array lives; the
// element is found in the array as it then stands. A reference whose array
// died, or whose index the array no longer reaches, names nothing. Readers
// follow it through PointerValue_Cell.
#pragma once

#include <cstdint>

#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/PointerValue.h"

// Set on an array while element references name it.
constexpr uint32_t ARRAY_FLAG_REFERENCED = 0x2;

inline bool ElementReference_Is(const RValue* v)
{
    return PointerValue_IsReference(v) && (uint64_t(v->v64) & 1) != 0;
}

// Makes result a reference to element index of array; one element has one
// reference word for as long as its array lives.
void ElementReference_Set(RValue* result, RefDynamicArrayOfRValue* array, int32_t index);
// The element's cell in its array as it now stands; null when the reference
// names nothing.
RValue* ElementReference_Cell(const RValue* reference);
// The array is dying: its references name nothing from now on.
void ElementReference_ForgetArray(RefDynamicArrayOfRValue* array);
// Makes result, a pointer into an array's block as RValue_GetIndexed leaves
// it for writing, an element reference; any other value stays as it is.
void ElementReference_FromPointer(RValue* result, RefDynamicArrayOfRValue* array);
