// ds_priority: pairs of value and priority in storage order; the lowest or
// highest priority is the one a scan from the first entry would find, a later
// entry replacing the candidate only when strictly lower (higher) at the ds
// precision. While every priority is a plain real number, two tournament
// trees over the entries (each made on its first question) give the exact
// lowest and highest, earliest on ties, in logarithmic time. The scan's answer is that
// entry whenever no earlier entry lies within the precision of it; otherwise
// (near ties chained through the precision, a string, NaN, a non-real kind)
// the scan itself answers.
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
    // A node holds the lowest (highest) priority among its leaves and its
    // entry, the earliest on ties; node 1 is the root, leaf i is node
    // leaves + i and covers a run of consecutive entries (see the source).
    // A leaf without entries holds an infinity of entry INT32_MAX, which
    // every entry beats.
    struct Node {
        double priority;
        int32_t entry;
    };
    struct Tree {
        Node* nodes = nullptr;  // null while not made
        int32_t leaves = 0;
        bool high = false;
    };

    // Makes the tree for the entries; false without memory.
    bool MakeTree(Tree& tree);
    void DropTrees();
    // Sets the leaf from a scan of its entries.
    void SetLeaf(Tree& tree, int32_t leaf) const;
    // Sets the leaf that covers the entry (empty past the count) in every made
    // tree and the nodes above it, up to the first node the change leaves as
    // it was.
    void Update(int32_t entry);
    // True when no entry before the extreme one (the root's) is within the
    // precision of it.
    bool AloneBefore(const Tree& tree, int32_t extreme) const;
    // Drops the trees and recounts the priorities that are not plain reals:
    // after the arrays were filled directly.
    void Refit();

    Tree trees[2] = {{}, {nullptr, 0, true}};  // lowest first, then highest
    int32_t oddPriorities = 0;  // priorities that are not plain reals
};
