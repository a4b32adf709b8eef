// The answer of ds_priority's scan for the lowest (or highest) priority when
// every priority is a number or undefined, followed on a tree over the
// entries instead of a walk of every entry.
//
// The scan keeps a candidate and takes each later entry that beats it: an
// int64 against an int64, int32 or bool by whole value, other numbers by their
// reals lower (higher) by more than the precision. Undefined beats nothing and
// nothing beats it; a NaN either does the same or, at some precisions, beats
// every number and is beaten by every number, and the scan then starts again
// after the last NaN. A node of the tree keeps, for the entries below it, the
// least key of each kind that a candidate of each kind compares with, so that
// whether any entry below beats a candidate is read from the node alone.
//
// The candidate the scan leaves after a node's entries depends only on those
// entries and on the candidate it came with: such answers are remembered by
// node and candidate, and forgotten when an entry below the node or one of
// the candidate's leaf changes. A node's right half meets only what its
// left half leaves, and within the precision of its least key that is a few
// entries, so near ties met at any offset are answered again from memory.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

// What the follower reads of the queue, and the counts it adds to.
struct PriorityEntries {
    // The values only to be fetched with an answer: a delete takes its value next.
    const RValue* values;
    const RValue* priorities;
    // Each number's real; NaN for a priority that is no number.
    const double* numbers;
    int32_t count;
    // The entries the trees are made for, at least the count.
    int32_t room;
    // Entries looked at one by one, and entries a tree was made over.
    int64_t* scanned;
    int64_t* made;
};

// How the queue's priorities compare at this question.
struct PriorityScanMode {
    // The scan's tolerance: the ds precision, 0 when it is negative or NaN.
    double precision;
    // Every pair of numbers compares as two reals would (no int64 among them
    // that compares otherwise): the least key alone decides.
    bool asReals;
    // Every number is an int64: the order is exact and total.
    bool allWide;
    // A NaN beats every number and every number beats it.
    bool nanWild;
};

struct PriorityScanNode;
struct PriorityWholeNode;
struct PriorityMemoSlot;

struct PriorityScan {
    PriorityScanNode* nodes = nullptr;  // null while not made
    // The keys against int64s of the nodes above the leaves, made while
    // int64s are among the numbers.
    PriorityWholeNode* wholes = nullptr;
    // Leaf i is node leaves + i and covers the entries 16i to 16i + 15.
    int32_t leaves = 0;
    bool high = false;
    // Remembered answers of the internal nodes above the leaves' parents,
    // made on the first question the least key cannot answer; an answer
    // holds while it was found after the last change of its node and of its
    // candidate's leaf.
    PriorityMemoSlot* answers = nullptr;
    uint32_t* nodeChanged = nullptr;
    uint32_t generation = 1;
    double memoPrecision = 0;
    // Questions in a row that the least key alone could not answer.
    int32_t nearTies = 0;
};

// Makes the tree over the entries; false (after the message) without memory.
bool PriorityScan_Make(PriorityScan* scan, const PriorityEntries& entries);
void PriorityScan_Drop(PriorityScan* scan);
// The entry's priority changed, or it was added or taken away (past the
// count): its leaf and the nodes above it follow. A made tree too small for
// the entry is dropped.
void PriorityScan_Update(PriorityScan* scan, const PriorityEntries& entries, int32_t entry);
// The scan's answer; the tree is made; entry 0 is no undefined.
int32_t PriorityScan_Answer(PriorityScan* scan, const PriorityEntries& entries, const PriorityScanMode& mode);
