// ds_priority: pairs of value and priority in storage order; the lowest or
// highest priority is the one a scan from the first entry would find, the
// earliest entry winning ties. While every priority is a plain real number, two
// heaps (one for the lowest, one for the highest, each made on its first use)
// answer in logarithmic time: they order entries by priority at the ds
// precision and then by entry number, as the scan does. Any other priority (a
// string, NaN, a non-real kind) falls back to the scan.
//
// The heaps are lazy: an entry whose number or priority changes (the last
// entry moved into a freed place, a new priority) gets a new ticket and a new
// node; nodes whose ticket is no longer their entry's are dropped when they
// reach the top, and a heap whose stale nodes pass a quarter of the entries is
// made afresh.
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
    // A heap node: the entry's number and priority when the ticket was given.
    struct HeapNode {
        double priority;
        int32_t entry;
        uint32_t ticket;
    };
    struct Heap {
        HeapNode* nodes = nullptr;
        int32_t size = 0;
        int32_t room = 0;
        bool made = false;
        bool highest = false;
    };

    bool Before(const Heap& heap, const HeapNode& a, const HeapNode& b) const;
    bool Live(const HeapNode& node) const { return node.entry < count && tickets[node.entry] == node.ticket; }
    void SiftUp(Heap& heap, int32_t position, HeapNode node);
    // Fills the hole at the top from below with the last node.
    void PopTop(Heap& heap);
    // Gives the entry a new ticket and its node to every made heap.
    void Renew(int32_t entry);
    bool Push(Heap& heap, const HeapNode& node);
    // Fills the heap with one node for each entry, under its current ticket.
    bool MakeHeap(Heap& heap);
    bool AnyHeap() const { return heaps[0].made || heaps[1].made; }
    // Drops both heaps (they are made again when next asked) and recounts the
    // priorities that are not plain reals: after the arrays were filled directly.
    void Refit();
    void DropHeaps();
    // Drops the heaps when the ds precision changed since they were ordered.
    void CheckPrecision();
    // The tickets sized for the capacity; false (heaps dropped) without memory.
    bool FitHeaps();

    Heap heaps[2] = {{}, {nullptr, 0, 0, false, true}};  // lowest first, then highest
    uint32_t* tickets = nullptr;  // each entry's ticket while a heap is made
    uint32_t lastTicket = 0;
    int32_t oddPriorities = 0;  // priorities that are not plain reals
    double heapPrecision = 0.0;
};
