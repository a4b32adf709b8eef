// The reference a read for writing leaves on the interpreter's stack for the
// store (popaf) or the next level's read (pushac) after it. It names the
// array that holds the cell and the cell's index rather than the cell's
// address: what runs between the read and its use (a column's index, a
// call) may grow that array and move its block, and the cell is then found
// in the block as it stands.
#pragma once

#include <cstdint>

#include "Files/Code/Value/Array.h"

// The reference's kind, which no script value has and which owns nothing,
// so that the stack's releases pass over it. The payload is the array, the
// flags the index.
constexpr uint32_t VM_KIND_ELEMENT = 30;

inline void VMElement_Set(RValue* reference, RefDynamicArrayOfRValue* array, int32_t index)
{
    reference->ptr = array;
    reference->flags = uint32_t(index);
    reference->kind = VM_KIND_ELEMENT;
}

inline bool VMElement_Is(const RValue* value)
{
    return value->kind == VM_KIND_ELEMENT;
}

inline RefDynamicArrayOfRValue* VMElement_Array(const RValue* reference)
{
    return static_cast<RefDynamicArrayOfRValue*>(reference->ptr);
}

inline int32_t VMElement_Index(const RValue* reference)
{
    return int32_t(reference->flags);
}

// The cell a reference names in its array's block as it now stands; null
// where the array no longer reaches the index.
inline RValue* VMElement_Cell(const RValue* reference)
{
    RefDynamicArrayOfRValue* array = VMElement_Array(reference);
    const int32_t index = VMElement_Index(reference);
    return index < array->length ? &array->items[index] : nullptr;
}

// Turns the pointer to a cell of the current array container that a read
// for writing leaves (RValue_GetIndexed's) into an element reference; any
// other value stays as it is.
inline void VMElement_FromPointer(RValue* value)
{
    RefDynamicArrayOfRValue* array = g_pCurrentArrayContainer;
    if (RValue_Kind(value) != VALUE_PTR || !array || !array->items)
        return;
    const auto first = reinterpret_cast<uintptr_t>(array->items);
    const uintptr_t offset = reinterpret_cast<uintptr_t>(value->ptr) - first;
    if (offset >= uint64_t(array->length) * sizeof(RValue) || offset % sizeof(RValue))
        return;
    VMElement_Set(value, array, int32_t(offset / sizeof(RValue)));
}
