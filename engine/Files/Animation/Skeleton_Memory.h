// The runtime's records and arrays come zero-filled from the memory manager,
// so that a new record starts in its empty state.
#pragma once

#include <cstdint>

#include "Platform/MemoryManager.h"

#define SKELETON_NEW(T) MemoryManager_AllocArray<T>(1, __FILE__, __LINE__)
#define SKELETON_NEW_ARRAY(T, count) MemoryManager_AllocArray<T>(uint64_t(count), __FILE__, __LINE__)

// A copy of the text (null for null) of the given length, or up to its NUL.
char* Skeleton_CopyText(const char* text);
char* Skeleton_CopyTextN(const char* text, int64_t length);

// Grows *items to hold at least `wanted` elements, doubling; false when memory is short.
template <typename T>
bool Skeleton_Reserve(T** items, int32_t* capacity, int32_t wanted)
{
    if (wanted <= *capacity)
        return true;
    int32_t grown = *capacity > 0 ? *capacity : 4;
    while (grown < wanted)
        grown *= 2;
    T* moved = MemoryManager_GrowArray<T>(*items, uint64_t(grown), __FILE__, __LINE__);
    if (!moved)
        return false;
    *items = moved;
    *capacity = grown;
    return true;
}

// A growable array of plain values.
template <typename T>
struct SkeletonArray {
    T* items;
    int32_t count;
    int32_t capacity;
};

template <typename T>
bool SkeletonArray_Push(SkeletonArray<T>* array, T value)
{
    if (!Skeleton_Reserve(&array->items, &array->capacity, array->count + 1))
        return false;
    array->items[array->count++] = value;
    return true;
}

template <typename T>
void SkeletonArray_Free(SkeletonArray<T>* array)
{
    MemoryManager_Free(array->items);
    *array = {};
}
