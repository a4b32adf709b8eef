// Lists of sequence objects as script values.
#pragma once

#include <cstdint>

#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"

// Makes the result a new array of count struct references, one per object.
template <typename T>
void Sequence_ObjectArrayToRValue(RValue* result, T* const* objects, int32_t count)
{
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    Array_Resize(array, count < 0 ? 0 : count);
    for (int32_t i = 0; i < count; ++i)
        Result_SetObject(*Array_GetItemPtr(array, i), objects[i]);
    Result_SetArray(*result, array);
}
