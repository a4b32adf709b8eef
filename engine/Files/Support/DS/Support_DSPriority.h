// ds_priority: pairs of value and priority in storage order; the lowest or
// highest priority is the one a scan from the first entry would find, a later
// entry replacing the candidate only when strictly lower (higher): an int64
// against an int64, int32 or bool by whole value, other numbers (reals,
// int32s, bools and int64s) as their reals at the ds precision, anything else
// as values compare. While every priority is a number or undefined the scan
// is followed on a tree per end (Support_DSPriorityScan.h); while every
// priority is a text, which compare by their bytes, two trees of their own
// hold the least and greatest. Any other mix of kinds (texts or other values
// among numbers) leaves the answer to the scan.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Files/Support/DS/Support_DSPriorityScan.h"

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
    // Questions answered by a walk over every entry, and the entries looked
    // at one by one, by such walks and by the trees' leaves.
    int64_t scans = 0;
    int64_t scanned = 0;
    // The entries trees were made over: a question that makes a tree walks them all too.
    int64_t made = 0;

private:
    // The entries as the number trees read them.
    PriorityEntries Entries();
    // The entries the trees are made for.
    int32_t TreeRoom() const;
    // How the priorities compare now, for the lowest or highest.
    PriorityScanMode Mode(bool high) const;
    // Sets the entry's leaf (empty past the count), and the nodes above it,
    // in every made tree.
    void Update(int32_t entry);
    void DropTrees();
    // The scan itself on the priorities, whatever their kinds.
    int32_t Scan(bool high);
    // Recounts the priorities the trees cannot order and refills the numbers:
    // after the arrays were filled directly.
    void Refit();
    // Sets the entry's number from its priority and counts it.
    void Number(int32_t entry);
    // Counts the entry's priority among the kinds the answers depend on, by delta.
    void Tally(int32_t entry, int32_t delta);

    // Node k holds the entry of the least text (greatest when high) of its
    // leaves, the earliest on ties; leaf i is node leaves + i and holds entry
    // i, or -1 past the count. Every priority is a text.
    struct ExactTree {
        int32_t* nodes = nullptr;  // null while not made
        int32_t leaves = 0;
        bool high = false;
    };

    // The entry of the least (greatest) text of all, made on the first question; false without memory.
    bool LeastExact(ExactTree& tree, int32_t* entry);
    // The better of two entries, the first on ties; -1 is the worse of any.
    int32_t BetterExact(const ExactTree& tree, int32_t a, int32_t b) const;
    // Sets the entry's leaf, and the nodes above it, in every made exact
    // tree; drops them once a priority is no text.
    void UpdateExact(int32_t entry);
    void DropExact();

    // Lowest first, then highest.
    PriorityScan numberTrees[2] = {{}, {.high = true}};
    ExactTree exact[2] = {{}, {nullptr, 0, true}};
    double* numbers = nullptr;  // each number priority as its real; NaN for the others
    int32_t oddPriorities = 0;  // priorities that are neither numbers nor undefined
    int32_t textPriorities = 0;  // of those, the strings that hold a text
    int32_t nanPriorities = 0;  // numbers that are NaN
    int32_t int64Priorities = 0;
    int32_t widePriorities = 0;  // int64s past the integers a real holds exactly
    int32_t undefinedPriorities = 0;
    int32_t looseBools = 0;  // bools whose real is no integer a real holds exactly
};
