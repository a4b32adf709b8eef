#include "Files/Support/DS/Support_DSPriorityScan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Code/Value/RValueConvert.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

// The least key of the numbers below (reals, int32s, bools, and int64s as
// their reals), its earliest entry (kNone when none), and whether a NaN or
// any number lies below.
struct PriorityScanNode {
    double least;
    int32_t entry;
    uint32_t holds;
};

// The least keys that a candidate int32, bool or int64 compares with: the
// reals of the reals, int32s and bools (against an int32 or a bool), the
// reals of the reals alone (against an int64), the whole values of the
// int64s, int32s and bools (against an int64), of the int64s alone (against
// an int32 or a bool), with the earliest entry of the least int64.
struct PriorityWholeNode {
    double leastRS;
    double leastR;
    int64_t wholeSW;
    int64_t wholeW;
    int32_t entryW;
};

// A node's answer for a candidate: found at the generation stamped, it holds
// while neither the node's entries nor the candidate changed since.
struct PriorityMemoSlot {
    int32_t candidate;  // the candidate's entry + 1; 0: none
    int32_t answer;
    uint32_t stamp;
};

namespace {

// A leaf's entries, looked at one by one: fewer leaves keep the nodes and
// the remembered answers small beside the entries.
constexpr int32_t kLeafShift = 4;
constexpr int32_t kLeafEntries = 1 << kLeafShift;
constexpr int32_t kNone = INT32_MAX;
constexpr uint32_t kHoldsNaN = 1;
constexpr uint32_t kHoldsNumber = 2;
constexpr int32_t kNearTiesRetry = 16;

enum KeyClass : uint8_t { CLASS_REAL, CLASS_SMALL, CLASS_WIDE, CLASS_NAN, CLASS_NONE };

// A candidate as its comparisons read it.
struct Candidate {
    KeyClass kind;
    double key;
    int64_t whole;
};

struct Question {
    PriorityScan* scan;
    const PriorityEntries& entries;
    const PriorityScanMode& mode;
};

// Inlined, as AddWholes: every change and most questions pass a leaf's
// entries through them one by one.
[[gnu::always_inline]] inline KeyClass ClassOf(const PriorityEntries& entries, int32_t entry)
{
    switch (RValue_Kind(&entries.priorities[entry])) {
    case VALUE_REAL:
        return std::isnan(entries.numbers[entry]) ? CLASS_NAN : CLASS_REAL;
    case VALUE_BOOL:
        return std::isnan(entries.numbers[entry]) ? CLASS_NAN : CLASS_SMALL;
    case VALUE_INT32:
        return CLASS_SMALL;
    case VALUE_INT64:
        return CLASS_WIDE;
    default:
        return CLASS_NONE;
    }
}

bool IsNumberClass(KeyClass kind)
{
    return kind == CLASS_REAL || kind == CLASS_SMALL || kind == CLASS_WIDE;
}

double KeyOf(const PriorityScan* scan, const PriorityEntries& entries, int32_t entry)
{
    return scan->high ? -entries.numbers[entry] : entries.numbers[entry];
}

// The whole value an int64 compares by against an int32, bool or int64; its
// complement for the highest, so that the least key is the greatest value.
int64_t WholeOf(const PriorityScan* scan, const PriorityEntries& entries, int32_t entry)
{
    const RValue* priority = &entries.priorities[entry];
    const uint32_t kind = RValue_Kind(priority);
    const int64_t whole = kind == VALUE_INT64 ? priority->v64
        : kind == VALUE_INT32                 ? int64_t(priority->v32)
                                              : Real_ToInt64(priority->real);
    return scan->high ? ~whole : whole;
}

// While every pair compares as reals only the key counts.
Candidate CandidateOf(const Question& q, int32_t entry)
{
    if (q.mode.asReals)
        return {CLASS_REAL, KeyOf(q.scan, q.entries, entry), 0};
    const KeyClass kind = ClassOf(q.entries, entry);
    const int64_t whole = kind == CLASS_SMALL || kind == CLASS_WIDE ? WholeOf(q.scan, q.entries, entry) : 0;
    return {kind, KeyOf(q.scan, q.entries, entry), whole};
}

bool Beats(const Question& q, int32_t entry, const Candidate& candidate)
{
    const double precision = q.mode.precision;
    if (q.mode.asReals)
        return candidate.key - KeyOf(q.scan, q.entries, entry) > precision;
    const KeyClass kind = ClassOf(q.entries, entry);
    if (!IsNumberClass(kind))
        return false;
    const bool exact = (candidate.kind == CLASS_WIDE && kind != CLASS_REAL) ||
        (candidate.kind == CLASS_SMALL && kind == CLASS_WIDE);
    if (exact)
        return WholeOf(q.scan, q.entries, entry) < candidate.whole;
    return candidate.key - KeyOf(q.scan, q.entries, entry) > precision;
}

int32_t LeafEnd(const PriorityEntries& entries, int32_t leaf)
{
    const int64_t end = (int64_t(leaf) + 1) << kLeafShift;
    return end < entries.count ? int32_t(end) : entries.count;
}

void SetLeaf(PriorityScan* scan, const PriorityEntries& entries, int32_t leaf)
{
    PriorityScanNode node{INFINITY, kNone, 0};
    for (int32_t i = leaf << kLeafShift, end = LeafEnd(entries, leaf); i < end; ++i) {
        const double key = KeyOf(scan, entries, i);
        if (std::isnan(key)) {
            if (ClassOf(entries, i) == CLASS_NAN)
                node.holds |= kHoldsNaN | kHoldsNumber;
            continue;
        }
        node.holds |= kHoldsNumber;
        if (key < node.least) {
            node.least = key;
            node.entry = i;
        }
    }
    scan->nodes[scan->leaves + leaf] = node;
}

constexpr PriorityWholeNode kNoWholes{INFINITY, INFINITY, INT64_MAX, INT64_MAX, kNone};

// Takes the entry into the keys of the node, which holds earlier entries.
[[gnu::always_inline]] inline void AddWholes(const PriorityScan* scan, const PriorityEntries& entries, int32_t i,
                                             PriorityWholeNode* node)
{
    const KeyClass kind = ClassOf(entries, i);
    if (!IsNumberClass(kind))
        return;
    const double key = KeyOf(scan, entries, i);
    if (kind != CLASS_WIDE)
        node->leastRS = std::min(node->leastRS, key);
    if (kind == CLASS_REAL) {
        node->leastR = std::min(node->leastR, key);
        return;
    }
    const int64_t whole = WholeOf(scan, entries, i);
    node->wholeSW = std::min(node->wholeSW, whole);
    if (kind == CLASS_WIDE && (node->entryW == kNone || whole < node->wholeW)) {
        node->wholeW = whole;
        node->entryW = i;
    }
}

// A leaf's keys, from its entries.
PriorityWholeNode LeafWholes(const PriorityScan* scan, const PriorityEntries& entries, int32_t leaf)
{
    PriorityWholeNode node = kNoWholes;
    for (int32_t i = leaf << kLeafShift, end = LeafEnd(entries, leaf); i < end; ++i)
        AddWholes(scan, entries, i, &node);
    return node;
}

// Node k's keys: kept for the nodes above the leaves only, which halves what
// they take, and made from a leaf's entries when asked of a leaf.
PriorityWholeNode WholesAt(const PriorityScan* scan, const PriorityEntries& entries, int32_t k)
{
    return k < scan->leaves ? scan->wholes[k] : LeafWholes(scan, entries, k - scan->leaves);
}

// The node of two runs of entries, the left one first.
PriorityWholeNode JoinedWholes(const PriorityWholeNode& left, const PriorityWholeNode& right)
{
    const bool rightW = right.wholeW < left.wholeW;
    return {std::min(left.leastRS, right.leastRS), std::min(left.leastR, right.leastR),
            std::min(left.wholeSW, right.wholeSW), rightW ? right.wholeW : left.wholeW,
            rightW ? right.entryW : left.entryW};
}

// Node k from its two nodes, the left one on ties: its entries are the
// earlier ones, and a node without entries only ever follows others. False
// when the node stays as it was.
// The pick is a load, not a branch, as the outcomes follow no pattern.
bool Join(PriorityScanNode* nodes, int32_t k)
{
    const PriorityScanNode* pair = &nodes[2 * k];
    const bool right = pair[1].least < pair[0].least;
    const PriorityScanNode& pick = pair[int(right)];
    const uint32_t holds = pair[0].holds | pair[1].holds;
    PriorityScanNode& node = nodes[k];
    if (node.entry == pick.entry && node.least == pick.least && node.holds == holds)
        return false;
    node = {pick.least, pick.entry, holds};
    return true;
}

bool JoinWholes(PriorityScan* scan, const PriorityEntries& entries, int32_t k)
{
    const PriorityWholeNode joined = JoinedWholes(WholesAt(scan, entries, 2 * k), WholesAt(scan, entries, 2 * k + 1));
    PriorityWholeNode& node = scan->wholes[k];
    if (node.leastRS == joined.leastRS && node.leastR == joined.leastR && node.wholeSW == joined.wholeSW &&
        node.wholeW == joined.wholeW && node.entryW == joined.entryW)
        return false;
    node = joined;
    return true;
}

template <typename T>
bool Allocate(T** block, int64_t count)
{
    MemoryManager_Free(*block);
    *block = static_cast<T*>(LX_ALLOC(uint64_t(count) * sizeof(T), true));
    return *block != nullptr;
}

bool MakeWholes(PriorityScan* scan, const PriorityEntries& entries)
{
    if (!Allocate(&scan->wholes, scan->leaves))
        return false;
    *entries.made += entries.count;
    for (int32_t k = scan->leaves - 1; k >= 1; --k)
        JoinWholes(scan, entries, k);
    return true;
}

// Whether some entry below node k beats the candidate: each test is of the
// least key the candidate's kind compares with, which beats it if any does.
bool MayBeat(const Question& q, int32_t k, const Candidate& candidate)
{
    const double precision = q.mode.precision;
    if (q.mode.asReals || candidate.kind == CLASS_REAL)
        return candidate.key - q.scan->nodes[k].least > precision;
    const PriorityWholeNode node = WholesAt(q.scan, q.entries, k);
    if (candidate.kind == CLASS_SMALL)
        return candidate.key - node.leastRS > precision || node.wholeW < candidate.whole;
    return candidate.key - node.leastR > precision || node.wholeSW < candidate.whole;
}

// ---- Remembered answers ----------------------------------------------------

// The answers an internal node remembers; the one whose answer is oldest
// makes way.
constexpr int32_t kAnswersPerNode = 4;

// Only the nodes above the parents of the leaves remember answers: a
// parent's answer is found again from its two leaves as fast, and
// remembering them would take as much again as the nodes themselves.
int64_t RememberingNodes(const PriorityScan* scan)
{
    return std::max(scan->leaves / 2, 1);
}

bool Remembers(const PriorityScan* scan, int32_t node)
{
    return node < scan->leaves / 2;
}

bool MakeMemo(PriorityScan* scan)
{
    return Allocate(&scan->nodeChanged, 2 * int64_t(scan->leaves)) &&
        Allocate(&scan->answers, RememberingNodes(scan) * kAnswersPerNode);
}

void ForgetAll(PriorityScan* scan)
{
    memset(scan->answers, 0, sizeof(PriorityMemoSlot) * size_t(RememberingNodes(scan)) * kAnswersPerNode);
}

// Before the stamps wrap: every answer is forgotten, so that no stamp of
// before can stand for one of after.
void StartStampsAgain(PriorityScan* scan)
{
    ForgetAll(scan);
    memset(scan->nodeChanged, 0, sizeof(uint32_t) * 2 * size_t(scan->leaves));
    scan->generation = 1;
}

// The candidate's priority changed, if it did, no later than its leaf.
bool Recall(const PriorityScan* scan, int32_t node, int32_t candidate, int32_t* answer)
{
    const PriorityMemoSlot* line = &scan->answers[int64_t(node) * kAnswersPerNode];
    const uint32_t candidateChanged = scan->nodeChanged[scan->leaves + (candidate >> kLeafShift)];
    for (int32_t i = 0; i < kAnswersPerNode; ++i) {
        if (line[i].candidate != candidate + 1)
            continue;
        if (line[i].stamp < scan->nodeChanged[node] || line[i].stamp < candidateChanged)
            return false;
        *answer = line[i].answer;
        return true;
    }
    return false;
}

void Remember(PriorityScan* scan, int32_t node, int32_t candidate, int32_t answer)
{
    PriorityMemoSlot* line = &scan->answers[int64_t(node) * kAnswersPerNode];
    PriorityMemoSlot* slot = line;
    for (int32_t i = 0; i < kAnswersPerNode; ++i) {
        if (line[i].candidate == candidate + 1) {
            slot = &line[i];
            break;
        }
        if (line[i].stamp < slot->stamp)
            slot = &line[i];
    }
    *slot = {candidate + 1, answer, scan->generation};
}

// ---- Following the scan ----------------------------------------------------

int32_t ScanLeaf(const Question& q, int32_t from, int32_t end, int32_t pick, Candidate candidate)
{
    *q.entries.scanned += end > from ? end - from : 0;
    for (int32_t i = from; i < end; ++i) {
        if (Beats(q, i, candidate)) {
            pick = i;
            candidate = CandidateOf(q, i);
        }
    }
    return pick;
}

// The candidate after the entries below node k, from the candidate before
// them, which some entry below beats.
int32_t Follow(const Question& q, int32_t k, int32_t from, const Candidate& fromCandidate)
{
    PriorityScan* scan = q.scan;
    if (k >= scan->leaves) {
        const int32_t first = (k - scan->leaves) << kLeafShift;
        return ScanLeaf(q, first, LeafEnd(q.entries, k - scan->leaves), from, fromCandidate);
    }
    int32_t pick;
    const bool remembers = Remembers(scan, k);
    if (remembers && Recall(scan, k, from, &pick))
        return pick;
    pick = from;
    Candidate candidate = fromCandidate;
    if (MayBeat(q, 2 * k, candidate)) {
        pick = Follow(q, 2 * k, pick, candidate);
        candidate = CandidateOf(q, pick);
    }
    if (MayBeat(q, 2 * k + 1, candidate))
        pick = Follow(q, 2 * k + 1, pick, candidate);
    if (remembers)
        Remember(scan, k, from, pick);
    return pick;
}

// The scan's answer over the entries from begin on, begin being the first
// candidate: the rest of its leaf, then the whole nodes after it in order.
int32_t FollowFrom(const Question& q, int32_t begin)
{
    PriorityScan* scan = q.scan;
    const Candidate first = CandidateOf(q, begin);
    if (begin == 0)
        return MayBeat(q, 1, first) ? Follow(q, 1, 0, first) : 0;
    const int32_t leaf = begin >> kLeafShift;
    int32_t pick = ScanLeaf(q, begin + 1, LeafEnd(q.entries, leaf), begin, first);
    for (int32_t k = scan->leaves + leaf; k > 1; k /= 2) {
        if (k & 1)
            continue;
        const Candidate candidate = CandidateOf(q, pick);
        if (MayBeat(q, k + 1, candidate))
            pick = Follow(q, k + 1, pick, candidate);
    }
    return pick;
}

// ---- The least key ---------------------------------------------------------

// Folds the entries [from, to) into two results, of the entries before and
// after the middle: the leaves partly in the range entry by entry, the
// whole leaves between by their nodes, each side's in the order of their
// entries. Join(a, b) is the result of a's entries and then b's.
template <typename Result, typename Entry, typename Node, typename Join>
Result FoldRange(const PriorityScan* scan, int32_t from, int32_t to, Result none, Entry entry, Node node, Join join)
{
    Result left = none;
    if (from >= to)
        return left;
    const int32_t firstLeaf = from >> kLeafShift;
    const int32_t lastLeaf = (to - 1) >> kLeafShift;
    if (firstLeaf == lastLeaf) {
        for (int32_t i = from; i < to; ++i)
            left = join(left, entry(i));
        return left;
    }
    // A first leaf the range holds whole is read from its node.
    const int32_t firstWhole = (from & (kLeafEntries - 1)) ? firstLeaf + 1 : firstLeaf;
    for (int32_t i = from; i < firstWhole << kLeafShift; ++i)
        left = join(left, entry(i));
    Result right = none;
    for (int32_t i = lastLeaf << kLeafShift; i < to; ++i)
        right = join(right, entry(i));
    for (int32_t l = scan->leaves + firstWhole, r = scan->leaves + lastLeaf; l < r; l /= 2, r /= 2) {
        if (l & 1)
            left = join(left, node(l++));
        if (r & 1)
            right = join(node(--r), right);
    }
    return join(left, right);
}

// The least key of the entries [from, to); infinity when there are none.
double LeastKey(const Question& q, int32_t from, int32_t to)
{
    const PriorityScan* scan = q.scan;
    return FoldRange(
        scan, from, to, double(INFINITY), [&](int32_t i) { return KeyOf(scan, q.entries, i); },
        [scan](int32_t k) { return scan->nodes[k].least; }, [](double a, double b) { return std::min(a, b); });
}

// The first entry of [from, to) whose key passes the test, which passes
// every key below one that passes; -1 when none.
template <typename Test>
int32_t FirstPassing(const Question& q, int32_t from, int32_t to, Test test)
{
    const PriorityScan* scan = q.scan;
    const auto walk = [&](int32_t first, int32_t end) {
        for (int32_t i = first; i < end; ++i) {
            if (test(KeyOf(scan, q.entries, i)))
                return i;
        }
        return int32_t(-1);
    };
    // From a node that holds a passing key down to its leaf: the left node
    // while it holds one.
    const auto descend = [&](int32_t k) {
        while (k < scan->leaves)
            k = test(scan->nodes[2 * k].least) ? 2 * k : 2 * k + 1;
        const int32_t first = (k - scan->leaves) << kLeafShift;
        return walk(first, std::min(first + kLeafEntries, to));
    };
    if (from >= to)
        return -1;
    const int32_t firstLeaf = from >> kLeafShift;
    const int32_t lastLeaf = (to - 1) >> kLeafShift;
    if (firstLeaf == lastLeaf)
        return walk(from, to);
    if (const int32_t found = walk(from, (firstLeaf + 1) << kLeafShift); found >= 0)
        return found;
    // The whole leaves between, in order: the nodes met on the left side as
    // they come, then those met on the right side in reverse.
    int32_t right[32];
    int32_t rights = 0;
    for (int32_t l = scan->leaves + firstLeaf + 1, r = scan->leaves + lastLeaf; l < r; l /= 2, r /= 2) {
        if (l & 1) {
            if (test(scan->nodes[l].least))
                return descend(l);
            ++l;
        }
        if (r & 1)
            right[rights++] = --r;
    }
    while (rights > 0) {
        const int32_t k = right[--rights];
        if (test(scan->nodes[k].least))
            return descend(k);
    }
    return walk(lastLeaf << kLeafShift, to);
}

// The entry of the least key: mostly the answer, found from it, its leaf's
// entries and the nodes above its leaf, fetched at once so that their misses
// overlap.
int32_t FetchLeast(const Question& q)
{
    const PriorityScan* scan = q.scan;
    const int32_t least = scan->nodes[1].entry;
    if (least == kNone)
        return least;
    __builtin_prefetch(&q.entries.priorities[least]);
    __builtin_prefetch(&q.entries.values[least]);
    __builtin_prefetch(&q.entries.numbers[least & ~(kLeafEntries - 1)]);
    for (int32_t k = scan->leaves + (least >> kLeafShift); k > 1; k /= 2)
        __builtin_prefetch(&scan->nodes[k & ~1]);
    return least;
}

// While every pair compares as two reals: the scan's candidate only moves
// down, by more than the precision each time, so it ends on the first entry
// it takes within the precision of the least key. Call first the earliest
// entry within the precision of the least key: every candidate before it
// lies at or above the least key before it, so when first beats that key
// the scan takes first and keeps it. False when the keys before first come
// closer: near ties the tree follows.
bool AnswerByLeastKey(const Question& q, int32_t begin, int32_t* answer)
{
    const double precision = q.mode.precision;
    const double lowest = begin == 0 ? q.scan->nodes[1].least : LeastKey(q, begin, q.entries.count);
    // Infinities only: none beats the first.
    if (!(lowest < INFINITY)) {
        *answer = begin;
        return true;
    }
    int32_t first = begin == 0
        ? FetchLeast(q)
        : FirstPassing(q, begin, q.entries.count, [lowest](double key) { return key <= lowest; });
    double before = LeastKey(q, begin, first);
    if (first > begin && !(before - lowest > precision)) {
        first = FirstPassing(q, begin, first, [lowest, precision](double key) {
            return !(key - lowest > precision) && !std::isnan(key);
        });
        before = LeastKey(q, begin, first);
    }
    if (first != begin && !(before - KeyOf(q.scan, q.entries, first) > precision))
        return false;
    *answer = first;
    return true;
}

// The keys of the entries [from, to) that a candidate int32, bool or int64
// compares with.
PriorityWholeNode LeastWholes(const Question& q, int32_t from, int32_t to)
{
    const PriorityScan* scan = q.scan;
    const auto entry = [&](int32_t i) {
        PriorityWholeNode one = kNoWholes;
        AddWholes(scan, q.entries, i, &one);
        return one;
    };
    return FoldRange(
        scan, from, to, kNoWholes, entry, [&](int32_t k) { return WholesAt(scan, q.entries, k); }, JoinedWholes);
}

// Whether the entry beats every number of [from, entry): whichever of them
// the scan holds when it meets the entry, the entry takes its place. Entries
// that are no numbers are never the scan's candidate.
bool BeatsAllBefore(const Question& q, int32_t from, int32_t entry, const Candidate& candidate)
{
    const double precision = q.mode.precision;
    if (q.mode.asReals || candidate.kind == CLASS_REAL)
        return LeastKey(q, from, entry) - candidate.key > precision;
    const PriorityWholeNode before = LeastWholes(q, from, entry);
    if (candidate.kind == CLASS_SMALL)
        return before.leastRS - candidate.key > precision && candidate.whole < before.wholeW;
    return before.leastR - candidate.key > precision && candidate.whole < before.wholeSW;
}

// Whether the scan from begin ends on the entry: it beats every entry before
// it and none after it beats it.
bool Settles(const Question& q, int32_t begin, int32_t entry)
{
    const PriorityScan* scan = q.scan;
    if (entry == kNone || entry < begin)
        return false;
    const Candidate candidate = CandidateOf(q, entry);
    const int32_t leaf = entry >> kLeafShift;
    for (int32_t i = entry + 1, end = LeafEnd(q.entries, leaf); i < end; ++i) {
        if (Beats(q, i, candidate))
            return false;
    }
    for (int32_t k = scan->leaves + leaf; k > 1; k /= 2) {
        if (!(k & 1) && MayBeat(q, k + 1, candidate))
            return false;
    }
    return entry == begin || BeatsAllBefore(q, begin, entry, candidate);
}

// Where int64s compare exactly with some numbers: the earliest least int64
// or the earliest least real mostly is the answer, which settles it.
bool AnswerByLeastKeys(const Question& q, int32_t begin, int32_t* answer)
{
    for (const int32_t guess : {WholesAt(q.scan, q.entries, 1).entryW, q.scan->nodes[1].entry}) {
        if (Settles(q, begin, guess)) {
            *answer = guess;
            return true;
        }
    }
    return false;
}

// The last NaN; the tree holds one.
int32_t LastNaN(const Question& q)
{
    const PriorityScan* scan = q.scan;
    int32_t k = 1;
    while (k < scan->leaves)
        k = (scan->nodes[2 * k + 1].holds & kHoldsNaN) ? 2 * k + 1 : 2 * k;
    const int32_t leaf = k - scan->leaves;
    for (int32_t i = LeafEnd(q.entries, leaf) - 1; i >= leaf << kLeafShift; --i) {
        if (ClassOf(q.entries, i) == CLASS_NAN)
            return i;
    }
    return -1;
}

// The first number from the entry on; the count when none.
int32_t FirstNumber(const Question& q, int32_t from)
{
    const PriorityScan* scan = q.scan;
    const auto firstIn = [&](int32_t leaf, int32_t first) {
        for (int32_t i = first, end = LeafEnd(q.entries, leaf); i < end; ++i) {
            if (ClassOf(q.entries, i) != CLASS_NONE)
                return i;
        }
        return q.entries.count;
    };
    if (from >= q.entries.count)
        return q.entries.count;
    const int32_t leaf = from >> kLeafShift;
    if (const int32_t found = firstIn(leaf, from); found < q.entries.count)
        return found;
    // The first right neighbour on the way up that holds one holds the first after the leaf.
    for (int32_t k = scan->leaves + leaf; k > 1; k /= 2) {
        if ((k & 1) || !(scan->nodes[k + 1].holds & kHoldsNumber))
            continue;
        k += 1;
        while (k < scan->leaves)
            k = (scan->nodes[2 * k].holds & kHoldsNumber) ? 2 * k : 2 * k + 1;
        return firstIn(k - scan->leaves, (k - scan->leaves) << kLeafShift);
    }
    return q.entries.count;
}

}  // namespace

bool PriorityScan_Make(PriorityScan* scan, const PriorityEntries& entries)
{
    PriorityScan_Drop(scan);
    int32_t leaves = 1;
    while ((int64_t(leaves) << kLeafShift) < entries.room)
        leaves *= 2;
    if (!Allocate(&scan->nodes, 2 * int64_t(leaves))) {
        Error_Print("Unable to order ds_priority of %d entries", entries.count);
        return false;
    }
    scan->leaves = leaves;
    *entries.made += entries.count;
    for (int32_t leaf = 0; leaf < leaves; ++leaf)
        SetLeaf(scan, entries, leaf);
    for (int32_t k = leaves - 1; k >= 1; --k)
        Join(scan->nodes, k);
    return true;
}

void PriorityScan_Drop(PriorityScan* scan)
{
    MemoryManager_Free(scan->nodes);
    MemoryManager_Free(scan->wholes);
    MemoryManager_Free(scan->answers);
    MemoryManager_Free(scan->nodeChanged);
    scan->nodes = nullptr;
    scan->wholes = nullptr;
    scan->answers = nullptr;
    scan->nodeChanged = nullptr;
    scan->leaves = 0;
}

void PriorityScan_Update(PriorityScan* scan, const PriorityEntries& entries, int32_t entry)
{
    if (!scan->nodes)
        return;
    const int32_t leaf = entry >> kLeafShift;
    if (leaf >= scan->leaves) {
        PriorityScan_Drop(scan);
        return;
    }
    SetLeaf(scan, entries, leaf);
    for (int32_t k = (scan->leaves + leaf) / 2; k >= 1 && Join(scan->nodes, k); k /= 2) {
    }
    if (scan->wholes) {
        for (int32_t k = (scan->leaves + leaf) / 2; k >= 1 && JoinWholes(scan, entries, k); k /= 2) {
        }
    }
    // Answers found before now, of the nodes above the entry and of the
    // entries of its leaf as candidates, no longer hold.
    if (!scan->answers)
        return;
    if (scan->generation == UINT32_MAX)
        StartStampsAgain(scan);
    const uint32_t now = ++scan->generation;
    for (int32_t k = scan->leaves + leaf; k >= 1; k /= 2)
        scan->nodeChanged[k] = now;
}

int32_t PriorityScan_Answer(PriorityScan* scan, const PriorityEntries& entries, const PriorityScanMode& mode)
{
    const Question q{scan, entries, mode};
    if ((mode.allWide || !mode.asReals) && !scan->wholes && !MakeWholes(scan, entries))
        return -1;
    if (mode.allWide)
        return WholesAt(scan, entries, 1).entryW;
    int32_t begin = 0;
    if (mode.nanWild && (scan->nodes[1].holds & kHoldsNaN)) {
        // The scan takes every NaN it meets and the next number after it.
        const int32_t last = LastNaN(q);
        begin = FirstNumber(q, last + 1);
        if (begin == entries.count)
            return last;
    } else if (ClassOf(entries, 0) == CLASS_NAN) {
        return 0;
    }
    // Near ties the least keys could not settle mostly come again at the
    // next question: they are asked again only now and then.
    if (scan->nearTies % kNearTiesRetry == 0) {
        int32_t answer;
        if (mode.asReals ? AnswerByLeastKey(q, begin, &answer) : AnswerByLeastKeys(q, begin, &answer)) {
            scan->nearTies = 0;
            return answer;
        }
    }
    ++scan->nearTies;
    if (!scan->answers && !MakeMemo(scan))
        return -1;
    if (scan->memoPrecision != mode.precision) {
        ForgetAll(scan);
        scan->memoPrecision = mode.precision;
    }
    return FollowFrom(q, begin);
}
