// An asset table: pointers indexed by slot, a new entry in the lowest empty
// slot, growth by doubling only when every slot is taken, and slots of
// removed entries left empty until reused.
#pragma once

#include <cstdint>
#include <cstring>

#include "Platform/MemoryManager.h"

template <typename T>
struct SlotTable {
    T** items = nullptr;
    int32_t count = 0;  // occupied slots
    int32_t capacity = 0;

    T* Get(int32_t index) const { return index >= 0 && index < capacity ? items[index] : nullptr; }

    // The slot that holds the pointer, or -1.
    int32_t Find(const void* item) const
    {
        for (int32_t i = 0; i < capacity; ++i) {
            if (items[i] == item)
                return i;
        }
        return -1;
    }

    // The slot the item took, or -1 when none is free.
    int32_t Insert(T* item)
    {
        if (count == capacity)
            Grow();
        const int32_t slot = Find(nullptr);
        if (slot < 0)
            return -1;
        items[slot] = item;
        ++count;
        return slot;
    }

    // Empties the slot; the count is the caller's.
    void Clear(int32_t slot) { items[slot] = nullptr; }

    void Free()
    {
        MemoryManager_Free(items);
        *this = SlotTable{};
    }

private:
    void Grow()
    {
        const int32_t grown = capacity ? capacity * 2 : 1;
        auto* block = static_cast<T**>(LX_REALLOC(items, size_t(grown) * sizeof(T*)));
        if (!block)
            return;
        memset(block + capacity, 0, size_t(grown - capacity) * sizeof(T*));
        items = block;
        capacity = grown;
    }
};
