// A flat map from a 32-bit id to a pointer with a 32-bit tag kept beside it:
// open addressing with linear probing and backward-shift removal. A lookup
// reads one run of 16-byte slots and, when the tag is what the caller checks,
// never the value it points to.
#pragma once

#include <bit>
#include <cstdint>

#include "Platform/MemoryManager.h"

template <typename T>
class CIdTable {
public:
    struct Slot {
        int32_t id;
        int32_t tag;
        T* value;  // null: empty slot
    };

    static constexpr int32_t kMaxCapacity = 1 << 30;

    // Empty, with no storage until the first insert or Reset.
    CIdTable() = default;

    // The capacity is rounded up to a power of two.
    explicit CIdTable(int32_t initialCapacity) { Reset(initialCapacity); }

    ~CIdTable() { FreeSlots(slots); }

    CIdTable(const CIdTable&) = delete;
    CIdTable& operator=(const CIdTable&) = delete;

    // Empty again, with fresh storage of that capacity.
    void Reset(int32_t initialCapacity)
    {
        Release();
        const int32_t wanted = initialCapacity < 2 ? 2 : initialCapacity;
        const uint32_t capacity = wanted >= kMaxCapacity ? uint32_t(kMaxCapacity) : std::bit_ceil(uint32_t(wanted));
        // Without storage the table stays empty, and the first insert tries to grow.
        if (Slot* fresh = NewSlots(capacity))
            SetSlots(fresh, capacity);
    }

    // Empty again, its storage freed.
    void Release()
    {
        FreeSlots(slots);
        slots = &s_noSlots;
        mask = 0;
        pageShift = 0;
        count = 0;
        threshold = 0;
    }

    const Slot* Find(int32_t id) const
    {
        for (uint32_t i = Home(id);; i = (i + 1) & mask) {
            const Slot& slot = slots[i];
            if (!slot.value || slot.id == id)
                return slot.value ? &slot : nullptr;
        }
    }

    // Adds the id or replaces what it held; false only when the table had to
    // grow and could not.
    bool Insert(int32_t id, int32_t tag, T* value)
    {
        if (count >= threshold && !Grow())
            return false;
        uint32_t i = Home(id);
        while (slots[i].value && slots[i].id != id)
            i = (i + 1) & mask;
        count += slots[i].value ? 0 : 1;
        slots[i] = Slot{id, tag, value};
        return true;
    }

    // False when the id is absent.
    bool Remove(int32_t id)
    {
        const Slot* found = Find(id);
        if (!found)
            return false;
        uint32_t hole = uint32_t(found - slots);
        // Each later slot of the run moves into the hole unless the hole lies before its home.
        for (uint32_t i = (hole + 1) & mask; slots[i].value; i = (i + 1) & mask) {
            if (((i - Home(slots[i].id)) & mask) >= ((i - hole) & mask)) {
                slots[hole] = slots[i];
                hole = i;
            }
        }
        slots[hole].value = nullptr;
        --count;
        return true;
    }

    int32_t Count() const { return count; }

private:
    // Stands in for the slots when there are none: one empty
    // slot that is never written, with a threshold that makes an insert grow.
    static inline Slot s_noSlots{};

    Slot* slots = &s_noSlots;
    uint32_t mask = 0;  // capacity - 1
    uint32_t pageShift = 0;  // log2 of the capacity
    int32_t count = 0;
    int32_t threshold = 0;  // the table doubles when an insert finds count there

    // Ids are mostly consecutive. Within one page of capacity ids the low bits
    // alone choose the slot, times an odd number: a permutation, so ids of one
    // page never share a home, and a run of ids lands scattered rather than as
    // one run of slots. The page number, mixed, moves the whole page.
    uint32_t Home(int32_t id) const
    {
        const uint32_t n = uint32_t(id);
        const uint32_t page = (n >> pageShift) * 0x85EBCA77u;
        return (n * 0x9E3779B1u + (page ^ (page >> 16))) & mask;
    }

    static Slot* NewSlots(uint32_t capacity)
    {
        return static_cast<Slot*>(LX_ALLOC(uint64_t(capacity) * sizeof(Slot), true));
    }

    static void FreeSlots(Slot* old)
    {
        if (old != &s_noSlots)
            MemoryManager_Free(old);
    }

    void SetSlots(Slot* fresh, uint32_t capacity)
    {
        slots = fresh;
        mask = capacity - 1;
        pageShift = uint32_t(std::countr_zero(capacity));
        threshold = int32_t(uint64_t(capacity) * 3 / 4);  // below the capacity: a run always ends
    }

    bool Grow()
    {
        const uint32_t capacity = slots == &s_noSlots ? 2 : (mask + 1) * 2;
        if (capacity > uint32_t(kMaxCapacity))
            return false;
        Slot* fresh = NewSlots(capacity);
        if (!fresh)
            return false;
        Slot* old = slots;
        const uint32_t oldCapacity = mask + 1;
        SetSlots(fresh, capacity);
        for (uint32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].value)
                Place(old[i]);
        }
        FreeSlots(old);
        return true;
    }

    // An id known to be absent, into the first free slot of its run.
    void Place(const Slot& slot)
    {
        uint32_t i = Home(slot.id);
        while (slots[i].value)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
};
