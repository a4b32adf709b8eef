// Growable pointer arrays of the collector (work lists, the root stack, the
// per-generation root arrays), doubling from a capacity of 1. PtrFlagList
// keeps a flag byte beside each pointer. A zeroed record is an empty list.
#pragma once

#include <cstdint>

#include "Platform/MemoryManager.h"

template <typename T>
struct PtrList {
    T** elements;
    uint32_t count;
    uint32_t capacity;
};

template <typename T>
struct PtrFlagList {
    T** elements;
    uint8_t* flags;
    uint32_t count;
    uint32_t capacity;
};

namespace ptr_list_detail {

inline bool NextCapacity(uint32_t capacity, uint32_t* grown)
{
    if (capacity > UINT32_MAX / 2)
        return false;
    *grown = capacity ? capacity * 2 : 1;
    return true;
}

template <typename U>
bool Resize(U*& block, uint32_t capacity)
{
    U* resized = static_cast<U*>(LX_REALLOC(block, uint64_t(capacity) * sizeof(U)));
    if (!resized)
        return false;
    block = resized;
    return true;
}

}  // namespace ptr_list_detail

// False when the list is full and cannot grow.
template <typename T>
bool PtrList_Append(PtrList<T>* list, T* item)
{
    if (list->count == list->capacity) {
        uint32_t grown;
        if (!ptr_list_detail::NextCapacity(list->capacity, &grown) || !ptr_list_detail::Resize(list->elements, grown))
            return false;
        list->capacity = grown;
    }
    list->elements[list->count++] = item;
    return true;
}

// The index of the item, added when no element equals it; -1 when it cannot be added.
template <typename T>
int64_t PtrList_AddUnique(PtrList<T>* list, T* item)
{
    for (uint32_t i = 0; i < list->count; ++i) {
        if (list->elements[i] == item)
            return i;
    }
    if (!PtrList_Append(list, item))
        return -1;
    return list->count - 1;
}

template <typename T>
void PtrList_Free(PtrList<T>* list)
{
    MemoryManager_Free(list->elements);
    *list = {};
}

template <typename T>
bool PtrList_Append(PtrFlagList<T>* list, T* item, uint8_t flag)
{
    if (list->count == list->capacity) {
        uint32_t grown;
        if (!ptr_list_detail::NextCapacity(list->capacity, &grown) || !ptr_list_detail::Resize(list->elements, grown) ||
            !ptr_list_detail::Resize(list->flags, grown))
            return false;
        list->capacity = grown;
    }
    list->elements[list->count] = item;
    list->flags[list->count] = flag;
    ++list->count;
    return true;
}

// An item already present keeps its flag.
template <typename T>
int64_t PtrList_AddUnique(PtrFlagList<T>* list, T* item, uint8_t flag)
{
    for (uint32_t i = 0; i < list->count; ++i) {
        if (list->elements[i] == item)
            return i;
    }
    if (!PtrList_Append(list, item, flag))
        return -1;
    return list->count - 1;
}

template <typename T>
void PtrList_Free(PtrFlagList<T>* list)
{
    MemoryManager_Free(list->elements);
    MemoryManager_Free(list->flags);
    *list = {};
}
