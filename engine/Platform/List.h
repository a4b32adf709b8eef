// Array-backed list: starts with room for 32 entries and doubles when full.
// Setting count to 0 empties it for reuse without giving the block back.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Platform/MemoryManager.h"

template <typename T>
class List {
    static_assert(std::is_trivially_copyable_v<T>, "entries are moved bytewise");

public:
    static constexpr int32_t kInitialCapacity = 32;

    List()
    {
        data = static_cast<T*>(LX_ALLOC(kInitialCapacity * sizeof(T), true));
        if (data)
            capacity = kInitialCapacity;
    }

    ~List() { MemoryManager_Free(data); }

    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // False when the list is full and cannot grow.
    bool Append(T item)
    {
        if (count == capacity && !Grow())
            return false;
        data[count++] = item;
        return true;
    }

    T* data = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;

private:
    bool Grow()
    {
        if (capacity > INT32_MAX / 2)
            return false;
        const int32_t grown = capacity ? capacity * 2 : kInitialCapacity;
        T* resized = static_cast<T*>(LX_REALLOC(data, uint64_t(grown) * sizeof(T)));
        if (!resized)
            return false;
        data = resized;
        capacity = grown;
        return true;
    }
};
