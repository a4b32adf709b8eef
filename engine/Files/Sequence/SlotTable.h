// An asset table: pointers indexed by slot, a new entry in the lowest empty
// slot, growth by doubling only when every slot is taken, and slots of
// removed entries left empty until reused. Entries are collector roots
// while they stand in the table.
#pragma once

#include <cstdint>
#include <cstring>

#include "Files/Code/Value/ScriptRef.h"
#include "Platform/MemoryManager.h"

template <typename T>
struct SlotTable {
    T** items = nullptr;
    int32_t count = 0;  // occupied slots
    int32_t capacity = 0;
    // Every slot below it is taken: the search for the lowest empty slot starts there.
    int32_t firstFree = 0;

    T* Get(int32_t index) const { return index >= 0 && index < capacity ? items[index] : nullptr; }

    // The slot that holds the pointer, or -1.
    int32_t Find(const void* item) const { return FindFrom(0, item); }

    // The slot the item took, or -1 when none is free.
    int32_t Insert(T* item)
    {
        if (count == capacity)
            Grow();
        const int32_t slot = FindFrom(firstFree, nullptr);
        if (slot < 0)
            return -1;
        items[slot] = item;
        ++count;
        firstFree = slot + 1;
        return slot;
    }

    // Empties the item's slot; false when it stands in none. The slot its
    // index names is looked at first, so that removals cost no walk.
    bool Remove(const T* item)
    {
        const int32_t slot = Get(item->index) == item ? item->index : Find(item);
        if (slot < 0)
            return false;
        items[slot] = nullptr;
        --count;
        firstFree = slot < firstFree ? slot : firstFree;
        return true;
    }

    void Free()
    {
        MemoryManager_Free(items);
        *this = SlotTable{};
    }

private:
    int32_t FindFrom(int32_t first, const void* item) const
    {
        for (int32_t i = first; i < capacity; ++i) {
            if (items[i] == item)
                return i;
        }
        return -1;
    }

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

// A new entry in the lowest empty slot, its index set and rooted; null when
// no slot was found.
template <typename T>
T* SlotTable_CreateRooted(SlotTable<T>& table)
{
    auto* item = new T();
    const int32_t slot = table.Insert(item);
    if (slot < 0) {
        delete item;
        return nullptr;
    }
    item->index = slot;
    GC_AddRoot(item);
    return item;
}

// Un-roots every entry and empties the table.
template <typename T>
void SlotTable_UnrootAll(SlotTable<T>& table)
{
    for (int32_t i = 0; i < table.capacity; ++i) {
        if (T* item = table.items[i])
            GC_RemoveRoot(item);
    }
    table.Free();
}
