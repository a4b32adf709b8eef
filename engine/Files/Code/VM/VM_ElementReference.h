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
// What a read for writing that finds no cell leaves when the value it found
// owns something (a builtin's value, an argument scope's copy, a member read
// by key): the value moved into a one-cell array of its own, named as cell
// 0 of it. Like an element reference it owns nothing, so that the compound
// assignments' copies of the reference may go as bytes; unlike one it is no
// place a store may write.
constexpr uint32_t VM_KIND_HELD = 31;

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

inline bool VMElement_IsHeld(const RValue* value)
{
    return value->kind == VM_KIND_HELD;
}

// Either kind: a reference whose array the stack keeps alive.
inline bool VMElement_NamesArray(const RValue* value)
{
    return VMElement_Is(value) || VMElement_IsHeld(value);
}

inline RefDynamicArrayOfRValue* VMElement_Array(const RValue* reference)
{
    return static_cast<RefDynamicArrayOfRValue*>(reference->ptr);
}

inline int32_t VMElement_Index(const RValue* reference)
{
    return int32_t(reference->flags);
}

// The cell a reference (of either kind) names in its array's block as it
// now stands; null where the array no longer reaches the index.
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

// Leaves in value, the result of a read for writing, a value that owns
// nothing: an element reference and a value that owns nothing stay as they
// are, another value is held (VM_KIND_HELD).
void VMElement_Hold(RValue* value);
