// ds_priority: pairs of value and priority in storage order; the lowest or
// highest priority is the one a scan from the first entry would find, a later
// entry replacing the candidate only when strictly lower (higher) at the ds
// precision. Numbers (reals, int32, int64 and bools, each ordered as its real)
// are kept in two tournament trees over the entries (each made on its first
// question), which hold the exact lowest and highest of any run of entries.
// The scan is followed on them in logarithmic time: its candidate only moves
// to the first later entry lower by more than the precision, and near ties are
// settled on the shorter runs before them (see the source). At a positive
// finite precision a NaN and a number each compare higher than the other, so
// the scan for the highest starts again after the last NaN (found on a third
// tree); otherwise the scan passes NaNs over and keeps a first entry of NaN.
// Undefined, which compares with no number, is passed over too, and a first
// entry of it is kept. Texts, which compare by their bytes, are kept in two
// trees of their own while every priority is one; while every priority is an
// int64 or undefined, the int64s, which compare with each other exactly,
// answer from the trees of their whole values (below), which every edit keeps.
// Where int64s meet other numbers and compare with some of them otherwise
// than as reals (past 2^53, or at a precision of 1 or more), the scan is
// still followed on the trees, each step comparing its pair as the scan does,
// with trees of the whole values beside them (see the source).
// Any other mix of kinds (texts or other values among numbers) turns the
// trees off and the scan answers.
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
    // Questions answered by a walk over every entry, and the entries such walks looked at.
    int64_t scans = 0;
    int64_t scanned = 0;
    // The entries trees were made over: a question that makes a tree walks them all too.
    int64_t made = 0;

private:
    // A node holds the least key among its leaves and its entry, the earliest
    // on ties; node 1 is the root, leaf i is node leaves + i and covers a run
    // of consecutive entries (see the source). The keys of the highest tree
    // are the numbers negated, so that both trees answer for a lowest. A leaf
    // without entries holds an infinity of entry INT32_MAX.
    struct Node {
        double priority;
        int32_t entry;
    };
    struct Tree {
        Node* nodes = nullptr;  // null while not made
        int32_t leaves = 0;
        bool high = false;
        // Keyed by minus the entry of each NaN, so that the root holds the last.
        bool nans = false;
        // Keyed by the entry of each priority that is not undefined, so that
        // a node holds the first of its leaves.
        bool defined = false;
        // The scan's candidate after each whole run of kMemoEntries entries
        // from memoBegin at memoPrecision; the first memoValid hold, the
        // later ones wait for an edit before them to be scanned again.
        int32_t* memo = nullptr;
        int32_t memoCapacity = 0;
        int32_t memoValid = 0;
        int32_t memoBegin = 0;
        double memoPrecision = 0;
        bool memoMixed = false;
    };

    // Makes the tree for the entries; false without memory.
    bool MakeTree(Tree& tree);
    void DropTrees();
    double Key(const Tree& tree, int32_t entry) const { return tree.high ? -numbers[entry] : numbers[entry]; }
    // Sets the leaf from a scan of its entries.
    void SetLeaf(Tree& tree, int32_t leaf) const;
    // Sets the leaf that covers the entry (empty past the count) in every made
    // tree and the nodes above it, up to the first node the change leaves as
    // it was.
    void Update(int32_t entry);
    // The least key of the entries [from, to) and its earliest entry.
    Node Least(const Tree& tree, int32_t from, int32_t to) const;
    // The first entry of [from, to) whose key passes the test, which passes
    // every key below one that passes; -1 when none.
    template <typename Test>
    int32_t FirstPassing(const Tree& tree, int32_t from, int32_t to, Test test) const;
    // The scan's answer over the entries [begin, end); begin is no NaN.
    // Mixed: some pairs compare exactly (Mixed()).
    int32_t Follow(Tree& tree, int32_t begin, int32_t end, double precision, bool mixed);
    // The candidate the scan keeps after the entries [from + 1, end), from being the candidate before them.
    int32_t WalkOn(const Tree& tree, int32_t from, int32_t end, double precision) const;
    // The scan itself on the keys of the entries [begin, end), from the
    // tree's memo of the runs no edit has touched since.
    int32_t ScanKeys(Tree& tree, int32_t begin, int32_t end, double precision, bool mixed);
    // The scan's candidate after the entries [next, end), pick being the candidate before them.
    int32_t ScanOn(const Tree& tree, int32_t pick, int32_t next, int32_t end, double precision, bool mixed);
    // Forgets the memo's runs from the one that holds the entry on.
    static void Forget(Tree& tree, int32_t entry);
    // The scan itself on the priorities, whatever their kinds.
    int32_t Scan(bool high);
    // The first entry from the given one whose priority is not undefined; count when none.
    int32_t FirstDefined(int32_t from);
    // The least key of the entries [from, to); infinity when there are none.
    double LeastKey(const Tree& tree, int32_t from, int32_t to) const;
    // Recounts the priorities the trees cannot order and refills the numbers:
    // after the arrays were filled directly.
    void Refit();
    // Sets the entry's number from its priority and counts it.
    void Number(int32_t entry);
    // Counts the entry's priority, when its number is NaN, among the NaNs or
    // the priorities that the trees cannot order, by delta.
    void Tally(int32_t entry, int32_t delta);

    // Node k holds the entry of the least text (greatest when high) of its
    // leaves, the earliest on ties; leaf i is node leaves + i and holds entry
    // i, or -1 past the count. Every priority is a text.
    struct ExactTree {
        int32_t* nodes = nullptr;  // null while not made
        int32_t leaves = 0;
        bool high = false;
    };

    // The kind every priority is (string), or every one an int64 or undefined
    // (int64), which an exact order answers for; unset when none.
    int32_t ExactKind() const;
    // The entry of the least (greatest) text of all, made on the first question; false without memory.
    bool LeastExact(ExactTree& tree, int32_t* entry);
    // The better of two entries, the first on ties; -1 is the worse of any.
    int32_t BetterExact(const ExactTree& tree, int32_t a, int32_t b) const;
    // Sets the entry's leaf, and the nodes above it, in every made exact
    // tree; drops them once a priority is no text.
    void UpdateExact(int32_t entry);
    void DropExact();

    // Whether some number pairs compare otherwise than as their reals: int64s
    // among other numbers, past 2^53 or at a precision of 1 or more.
    bool Mixed() const;
    // Node k holds the least key of its leaves and its entry, the earliest on
    // ties; leaf i is node leaves + i and holds entry i. The key is the
    // entry's whole value (its complement when high, so that the least key
    // is the greatest value) for the tree's kinds, int64s alone (wides) or
    // int64s, int32s and bools; a leaf of another kind or past the count
    // holds no entry (kNoWhole), which loses every tie.
    struct WholeNode {
        int64_t key;
        int32_t entry;
    };
    struct WholeTree {
        WholeNode* nodes = nullptr;  // null while not made
        int32_t leaves = 0;
        bool high = false;
        bool wides = false;
    };
    // The key of an int64, int32 or bool priority in the tree.
    static int64_t WholeKey(const WholeTree& tree, const RValue* priority);
    // The leaf of the entry.
    WholeNode WholeLeaf(const WholeTree& tree, int32_t entry) const;
    // The tree, made on its first use; null without memory.
    WholeTree* Wholes(bool wides, bool high);
    void UpdateWhole(int32_t entry);
    void DropWholes();
    // The least key of [from, to) and its earliest entry; no entry when none.
    WholeNode LeastWhole(const WholeTree& tree, int32_t from, int32_t to) const;
    // The first entry of [from, to) whose key lies below the key; -1 when none.
    int32_t FirstWholeBelow(const WholeTree& tree, int32_t from, int32_t to, int64_t key) const;
    // Whether the entry takes the place of the scan's candidate pick, as the scan compares them.
    bool MixedBeats(const Tree& tree, int32_t entry, int32_t pick, double precision) const;
    // The scan's candidate, and the first entry it has not met, after some
    // entries from [from, end) with pick the candidate before them; from is
    // end once the candidate is the scan's answer over [from, end).
    struct Step {
        int32_t pick;
        int32_t next;
    };
    Step MixedStep(Tree& tree, int32_t pick, int32_t from, int32_t end, double precision);
    // The candidate the scan keeps after the entries [from + 1, end), comparing
    // each pair as the scan does; past kMixedSteps steps it gives up.
    int32_t MixedWalk(Tree& tree, int32_t from, int32_t end, double precision);
    bool walkGaveUp = false;

    // Lowest first, then highest, then the NaNs, then the first defined.
    Tree trees[4] = {{}, {nullptr, 0, true, false}, {nullptr, 0, false, true}, {nullptr, 0, false, false, true}};
    ExactTree exact[2] = {{}, {nullptr, 0, true}};
    // Lowest and highest of the int64s, then of the int64s, int32s and bools.
    WholeTree wholes[4] = {{nullptr, 0, false, true}, {nullptr, 0, true, true}, {}, {nullptr, 0, true, false}};
    double* numbers = nullptr;  // each priority as the trees order it; NaN for the others
    int32_t oddPriorities = 0;  // priorities that are neither numbers nor undefined
    int32_t textPriorities = 0;  // of those, the strings that hold a text
    int32_t nanPriorities = 0;  // numbers that are NaN
    int32_t int64Priorities = 0;
    int32_t widePriorities = 0;  // int64s past the integers a real holds exactly
    int32_t undefinedPriorities = 0;
    int32_t integerPriorities = 0;  // int32s and bools
    int32_t looseBools = 0;  // bools whose real is no integer a real holds exactly
};
