// Element access as the array builtins and compiled code make it: arguments
// passed by reference, the owner switch and the out-of-range record.
#pragma once

#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Array_Reference.h"
#include "Files/Code/Value/PointerValue.h"

// A by-reference argument followed once: the cell a pointer value names, or
// the argument itself, which no builtin takes for an array when it is a
// pointer value that names nothing.
inline RValue* Array_FollowReference(RValue* v)
{
    RValue* cell = PointerValue_Cell(v);
    return cell ? cell : v;
}

inline bool Array_HasStorage(const RValue* v)
{
    return v && RValue_Kind(v) == VALUE_ARRAY && v->arr;
}

inline bool Array_IsImmutable(const RefDynamicArrayOfRValue* array)
{
    return (array->arrayFlags & ARRAY_FLAG_IMMUTABLE) != 0;
}

inline void Array_ClearIndexError()
{
    g_ArrayIndexError.failed = false;
}

// RValue_GetIndexed for an element: the whole-value marker index counts as
// out of range instead of reading the whole array.
inline bool Array_GetElement(RValue* result, RValue* container, VXObjectBase* self, int32_t index, bool forWrite,
                             bool grow)
{
    if (index != ARRAY_INDEX_NO_INDEX || RValue_Kind(container) != VALUE_ARRAY)
        return RValue_GetIndexed(result, container, self, index, forWrite, grow);
    g_ArrayIndexError = {true, index, container->arr ? container->arr->length : 0};
    RValue_Free(result);
    RValue_SetReal(result, 0.0);
    return false;
}

// The array's own owner is the current owner while the scope lives, so
// writes change the array passed instead of a copy.
class ArrayOwnerScope {
public:
    explicit ArrayOwnerScope(RefDynamicArrayOfRValue* array) : m_saved(g_pCurrentSelf)
    {
        g_pCurrentSelf = array->owner;
    }
    ~ArrayOwnerScope() { g_pCurrentSelf = m_saved; }
    ArrayOwnerScope(const ArrayOwnerScope&) = delete;
    ArrayOwnerScope& operator=(const ArrayOwnerScope&) = delete;

private:
    VXObjectBase* m_saved;
};

enum class ArrayAccess2D { Get, Set, SetPre, SetPost };

// Element j of the array held in element i of container, with the array's
// own owner current: read into result, written from value, or both (SetPre
// gives the value written, SetPost the value before). A read takes a copy of
// element i and follows a pointer value there once (PointerValue_Cell); a
// write refers to element i as RValue_GetIndexed does for writing.
// False when element i holds no array; an index outside the inner array
// leaves its record in g_ArrayIndexError.
bool Array_Access2D(RValue& result, RValue* container, VXObjectBase* self, int32_t i, int32_t j, const RValue* value,
                    ArrayAccess2D access);
