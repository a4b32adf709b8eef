// ds_priority: pairs of value and priority in storage order; the lowest or
// highest priority is the one a scan from the first entry would find, the
// earliest entry winning ties. While every priority is a plain real number, two
// heaps of entry numbers (one for the lowest, one for the highest, each made on
// its first use) answer in logarithmic time: they order entries by priority at
// the ds precision and then by entry number, as the scan does. Any other
// priority (a string, NaN, a non-real kind) falls back to the scan.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

class DS_GCProxy;

class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    // The first entry whose value equals the value; -1 when none.
    int32_t FindValue(const RValue* value) const;
    // The entry with the lowest (or highest) priority, earliest on ties; -1 when empty.
    int32_t FindExtreme(bool highest);
    // Releases the entry (its value moved into out when given) and moves the last entry into its place.
    void RemoveAt(int32_t index, RValue* out);
    void SetPriority(int32_t index, const RValue* priority);
    void Clear();
    void Copy(const CDS_Priority* source);
    bool Reserve(int32_t newCapacity);

    void Write(char** out) const;
    bool Read(const char* text, bool legacy);
    void MarkValues() const;

    int32_t count = 0;
    int32_t capacity = 0;
    RValue* values = nullptr;
    RValue* priorities = nullptr;
    DS_GCProxy* proxy = nullptr;

private:
    // One heap of entry numbers: entries[0] is the lowest (or highest) entry;
    // at[entry] is where the entry sits in it.
    struct Heap {
        int32_t* entries = nullptr;
        int32_t* at = nullptr;
        bool made = false;
    };

    bool Before(const Heap& heap, int32_t a, int32_t b) const;
    void Place(Heap& heap, int32_t position, int32_t entry);
    void SiftUp(Heap& heap, int32_t position);
    void SiftDown(Heap& heap, int32_t position, int32_t size);
    void Settle(Heap& heap, int32_t entry);
    void Detach(Heap& heap, int32_t entry, int32_t size);
    bool MakeHeap(Heap& heap);
    // Drops both heaps (they are made again when next asked) and recounts the
    // priorities that are not plain reals: after the arrays were filled directly.
    void Refit();
    void DropHeaps();
    // Drops the heaps when the ds precision changed since they were ordered.
    void CheckPrecision();
    // Both made heaps sized for the capacity; false (heaps dropped) without memory.
    bool FitHeaps();

    Heap heaps[2];  // lowest first, then highest
    int32_t oddPriorities = 0;  // priorities that are not plain reals
    double heapPrecision = 0.0;
};
