#include "Files/Support/DS/Support_DSPriority.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// The arrays grow by half again, at least by this many entries.
constexpr int32_t kDSPriorityGrowth = 16;

// A tree leaf stands for this many consecutive entries, found by a scan of
// their priorities: the tree is that much smaller, so a walk from a leaf to
// the root mostly stays in cache.
constexpr int32_t kLeafShift = 3;
constexpr int32_t kLeafEntries = 1 << kLeafShift;

// Runs of near ties settled one before the other before the scan itself
// takes over: each run spans more than the precision, so only priorities
// laid out as a descending staircase of near ties come this deep.
constexpr int32_t kFollowDepth = 64;

// Where pairs compare exactly, the walk from a candidate takes at most this
// many steps on the trees; past them the scan answers, from its memo.
constexpr int32_t kMixedSteps = 64;

// The scan past that depth remembers its candidate after every run of this
// many entries, so that a staircase drained or edited near its end is
// scanned again only from the run an edit touched.
constexpr int32_t kMemoEntries = 64;

template <typename T>
bool Resize(T** block, int32_t capacity)
{
    if (capacity <= 0) {
        MemoryManager_Free(*block);
        *block = nullptr;
        return true;
    }
    auto* grown = static_cast<T*>(LX_REALLOC(*block, uint64_t(capacity) * sizeof(T)));
    if (!grown)
        return false;
    *block = grown;
    return true;
}

// Sizes a tree's nodes for a leaf per slot of `needed`: a power of two of
// leaves, the joined nodes above them first. False past the index range or
// out of memory.
template <typename T>
bool ResizeTree(T** nodes, int32_t needed, int32_t* leaves)
{
    int32_t size = kDSPriorityGrowth;
    while (size < needed && size <= INT32_MAX / 4)
        size *= 2;
    if (size < needed || !Resize(nodes, size * 2))
        return false;
    *leaves = size;
    return true;
}

// Sets node k from its two nodes, the left one on ties: its entries are the
// earlier ones, and a leaf without entries only ever follows others. False
// when the node stays as it was. The pick is a load, not a branch, as the
// outcomes follow no pattern.
bool Join(auto* nodes, int32_t k)
{
    const auto* pair = &nodes[2 * k];
    const bool right = pair[1].priority < pair[0].priority;
    const auto pick = pair[int(right)];
    if (nodes[k].entry == pick.entry && nodes[k].priority == pick.priority)
        return false;
    nodes[k] = pick;
    return true;
}

// A whole tree's leaf without an entry: it loses every tie, as its entry
// follows every other.
struct NoWhole {
    int64_t key = INT64_MAX;
    int32_t entry = INT32_MAX;
};
constexpr NoWhole kNoWhole;

// Whether whole node a goes before b: the lower key, the earlier entry on ties.
template <typename WholeNode>
bool WholeBefore(const WholeNode& a, const WholeNode& b)
{
    return a.key < b.key || (a.key == b.key && a.entry < b.entry);
}

// Sets whole node k from its two nodes; false when it stays as it was.
template <typename WholeNode>
bool JoinWhole(WholeNode* nodes, int32_t k)
{
    const WholeNode& left = nodes[2 * k];
    const WholeNode& right = nodes[2 * k + 1];
    const WholeNode pick = WholeBefore(right, left) ? right : left;
    if (nodes[k].key == pick.key && nodes[k].entry == pick.entry)
        return false;
    nodes[k] = pick;
    return true;
}

bool IsNumber(const RValue* priority)
{
    const uint32_t kind = RValue_Kind(priority);
    return kind == VALUE_REAL || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

// Undefined compares with no number and equals itself: it never takes the
// scan's place, and a first entry of it is never replaced.
bool IsUndefined(const RValue* priority)
{
    return RValue_Kind(priority) == VALUE_UNDEFINED;
}

// The priorities the trees keep: numbers, and undefined, which they pass over.
bool IsOrdered(const RValue* priority)
{
    return IsNumber(priority) || IsUndefined(priority);
}

bool IsInt64(const RValue* priority)
{
    return RValue_Kind(priority) == VALUE_INT64;
}

// An int64 that other int64s can share its real with: two of them compare
// exactly, which their reals cannot tell.
bool IsWide(const RValue* priority)
{
    constexpr int64_t kExactReals = int64_t(1) << 53;
    return IsInt64(priority) && (priority->v64 > kExactReals || priority->v64 < -kExactReals);
}

// A bool whose real is no integer that a real holds exactly: its whole value
// (the truncation the scan takes against an int64) and its real may order
// two entries differently.
bool IsLooseBool(const RValue* priority)
{
    constexpr double kExactReals = 9007199254740992.0;
    const double real = priority->real;
    return RValue_Kind(priority) == VALUE_BOOL && !(std::trunc(real) == real && std::fabs(real) <= kExactReals);
}

bool IsInteger(const RValue* priority)
{
    const uint32_t kind = RValue_Kind(priority);
    return kind == VALUE_INT64 || kind == VALUE_INT32 || kind == VALUE_BOOL;
}

// An int64 against an int64, int32 or bool: the comparison is exact there.
bool ExactPair(const RValue* a, const RValue* b)
{
    return (IsInt64(a) || IsInt64(b)) && IsInteger(a) && IsInteger(b);
}

// The value an int64, int32 or bool compares by against an int64.
int64_t WholeValue(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    return kind == VALUE_INT64 ? v->v64 : kind == VALUE_INT32 ? int64_t(v->v32) : Real_ToInt64(v->real);
}

// Such a pair by value, as the trees order int64s: a difference of two
// int64s far apart would wrap, and no order of entries could follow it.
int CompareExactly(const RValue* a, const RValue* b)
{
    const int64_t x = WholeValue(a);
    const int64_t y = WholeValue(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// A string whose record holds a text: two of them compare by their bytes.
const char* TextOf(const RValue* priority)
{
    return RValue_Kind(priority) == VALUE_STRING && priority->str ? priority->str->text : nullptr;
}

// What the trees order a priority by: numbers as their reals; NaN for a NaN
// and for every kind that is no number, which the scan compares itself.
double NumberOf(const RValue* priority)
{
    switch (RValue_Kind(priority)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return priority->real;
    case VALUE_INT32:
        return double(priority->v32);
    case VALUE_INT64:
        return double(priority->v64);
    default:
        return NAN;
    }
}

// A key beats the candidate's when the candidate's lies above it by more than
// the precision: the scan's strict comparison at the ds precision. A negative
// or NaN precision compares without one.
double TreePrecision()
{
    return g_DsPrecision >= 0 ? g_DsPrecision : 0.0;
}

}  // namespace

CDS_Priority::~CDS_Priority()
{
    Clear();
}

bool CDS_Priority::Reserve(int32_t newCapacity)
{
    if (newCapacity == capacity)
        return true;
    if (!Resize(&values, newCapacity) || !Resize(&priorities, newCapacity) || !Resize(&numbers, newCapacity)) {
        // The arrays keep at least the old capacity.
        Error_Print("Unable to grow ds_priority to %d entries", newCapacity);
        return false;
    }
    capacity = newCapacity > 0 ? newCapacity : 0;
    return true;
}

void CDS_Priority::Number(int32_t entry)
{
    numbers[entry] = NumberOf(&priorities[entry]);
    Tally(entry, 1);
}

void CDS_Priority::Tally(int32_t entry, int32_t delta)
{
    const RValue* priority = &priorities[entry];
    if (IsInt64(priority)) {
        int64Priorities += delta;
        if (IsWide(priority))
            widePriorities += delta;
    }
    if (IsUndefined(priority))
        undefinedPriorities += delta;
    if (RValue_Kind(priority) == VALUE_INT32 || RValue_Kind(priority) == VALUE_BOOL) {
        integerPriorities += delta;
        if (IsLooseBool(priority))
            looseBools += delta;
    }
    if (!std::isnan(numbers[entry]) || IsUndefined(priority))
        return;
    (IsNumber(&priorities[entry]) ? nanPriorities : oddPriorities) += delta;
    if (TextOf(&priorities[entry]))
        textPriorities += delta;
}

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    if (count == capacity) {
        const int32_t growth = std::max(kDSPriorityGrowth, count / 2);
        if (count > INT32_MAX - growth || !Reserve(count + growth))
            return;
    }
    DSProxy_EnsureFor(&proxy, DS_KIND_PRIORITY, this, value);
    DSProxy_EnsureFor(&proxy, DS_KIND_PRIORITY, this, priority);
    DS_CopyInto(&values[count], value, proxy);
    DS_CopyInto(&priorities[count], priority, proxy);
    const int32_t entry = count++;
    Number(entry);
    if (IsOrdered(priority))
        Update(entry);
    else
        DropTrees();
    UpdateExact(entry);
}

int32_t CDS_Priority::FindValue(const RValue* value) const
{
    for (int32_t i = 0; i < count; ++i) {
        if (RValue_Compare(&values[i], value, g_DsPrecision, false) == 0)
            return i;
    }
    return -1;
}

int32_t CDS_Priority::FindExtreme(bool high)
{
    if (count <= 0)
        return -1;
    if (const int32_t kind = ExactKind(); kind != VALUE_UNSET) {
        if (IsUndefined(&priorities[0]))
            return 0;
        // The tree of the int64s' whole values follows every edit whatever
        // the other kinds, so a real or an int32 coming and going among them
        // makes nothing again.
        if (kind == VALUE_INT64) {
            const WholeTree* wides = Wholes(true, high);
            return wides ? wides->nodes[1].entry : Scan(high);
        }
        if (int32_t entry; LeastExact(exact[high ? 1 : 0], &entry))
            return entry;
        return Scan(high);
    }
    const bool mixed = Mixed();
    // A bool whose real and whole value disagree, against an int64 (which
    // takes its whole value at any precision): only the scan orders it.
    if (int64Priorities > 0 && looseBools > 0)
        return Scan(high);
    Tree& tree = trees[high ? 1 : 0];
    if (oddPriorities > 0 || !(tree.nodes || MakeTree(tree)))
        return Scan(high);
    if (IsUndefined(&priorities[0]))
        return 0;
    int32_t begin = 0;
    if (nanPriorities > 0) {
        // A NaN that wins against a number wins both ways: the scan starts
        // again after the last NaN. Else it passes NaNs over and keeps a
        // first entry of NaN.
        RValue nan;
        RValue zero;
        RValue_SetReal(&nan, NAN);
        RValue_SetReal(&zero, 0.0);
        if (RValue_Compare(&nan, &zero, g_DsPrecision, false) != (high ? 1 : -1)) {
            if (std::isnan(numbers[0]))
                return 0;
        } else {
            Tree& nans = trees[2];
            if (!(nans.nodes || MakeTree(nans)))
                return Scan(high);
            const int32_t last = nans.nodes[1].entry;
            // No undefined entry takes the last NaN's place; the next number does.
            begin = FirstDefined(last + 1);
            if (begin == count)
                return last;
        }
    }
    const int32_t least = tree.nodes[1].entry;
    // The answer mostly is the least entry, found from it, its leaf's entries
    // and the nodes above its leaf: fetched at once, their misses overlap.
    __builtin_prefetch(&values[least]);
    __builtin_prefetch(&priorities[least]);
    __builtin_prefetch(&numbers[least & ~(kLeafEntries - 1)]);
    for (int32_t k = tree.leaves + (least >> kLeafShift); k > 1; k /= 2)
        __builtin_prefetch(&tree.nodes[k & ~1]);
    walkGaveUp = false;
    const int32_t pick = Follow(tree, begin, count, TreePrecision(), mixed);
    // A walk of many steps (int64s and int32s laid out as a staircase of
    // exact steps, say): the scan itself, from its memo.
    return walkGaveUp ? ScanKeys(tree, begin, count, TreePrecision(), true) : pick;
}

void CDS_Priority::RemoveAt(int32_t index, RValue* out)
{
    Tally(index, -1);
    if (out) {
        RValue_Free(out);
        *out = values[index];
    } else {
        RValue_Free(&values[index]);
    }
    RValue_Free(&priorities[index]);
    --count;
    values[index] = values[count];
    priorities[index] = priorities[count];
    numbers[index] = numbers[count];
    RValue_SetUndefined(&values[count]);
    RValue_SetUndefined(&priorities[count]);
    // The last entry took the freed number, which wins more ties.
    if (index != count)
        Update(index);
    Update(count);
    // The old last leaf first: the walk up from the freed place meets it.
    UpdateExact(count);
    UpdateExact(index);
}

void CDS_Priority::SetPriority(int32_t index, const RValue* priority)
{
    Tally(index, -1);
    DS_Store(&priorities[index], priority, &proxy, DS_KIND_PRIORITY, this);
    Number(index);
    if (IsOrdered(priority))
        Update(index);
    else
        DropTrees();
    UpdateExact(index);
}

void CDS_Priority::Clear()
{
    for (int32_t i = 0; i < capacity; ++i) {
        RValue_Free(&values[i]);
        RValue_Free(&priorities[i]);
    }
    MemoryManager_Free(values);
    MemoryManager_Free(priorities);
    MemoryManager_Free(numbers);
    values = nullptr;
    priorities = nullptr;
    numbers = nullptr;
    count = 0;
    capacity = 0;
    oddPriorities = 0;
    nanPriorities = 0;
    textPriorities = 0;
    int64Priorities = 0;
    widePriorities = 0;
    undefinedPriorities = 0;
    integerPriorities = 0;
    looseBools = 0;
    DropTrees();
    DropExact();
    DSProxy_Detach(&proxy);
}

void CDS_Priority::Copy(const CDS_Priority* source)
{
    if (source == this)
        return;
    Clear();
    if (!Reserve(source->capacity))
        return;
    DSProxy_EnsureLike(&proxy, DS_KIND_PRIORITY, this, source->proxy);
    for (int32_t i = 0; i < source->count; ++i) {
        DS_CopyInto(&values[i], &source->values[i], proxy);
        DS_CopyInto(&priorities[i], &source->priorities[i], proxy);
    }
    count = source->count;
    Refit();
}

void CDS_Priority::MarkValues() const
{
    for (int32_t i = 0; i < count; ++i)
        RValue_MarkGray(&values[i]);
    for (int32_t i = 0; i < count; ++i)
        RValue_MarkGray(&priorities[i]);
}

bool CDS_Priority::MakeTree(Tree& tree)
{
    const int32_t needed = (count + kLeafEntries - 1) / kLeafEntries;
    if (!ResizeTree(&tree.nodes, needed, &tree.leaves)) {
        Error_Print("Unable to order ds_priority of %d entries", count);
        return false;
    }
    made += count;
    for (int32_t i = 0; i < tree.leaves; ++i)
        SetLeaf(tree, i);
    for (int32_t k = tree.leaves - 1; k >= 1; --k) {
        tree.nodes[k].entry = -1;
        Join(tree.nodes, k);
    }
    return true;
}

void CDS_Priority::DropTrees()
{
    for (Tree& tree : trees) {
        MemoryManager_Free(tree.nodes);
        MemoryManager_Free(tree.memo);
        tree.nodes = nullptr;
        tree.leaves = 0;
        tree.memo = nullptr;
        tree.memoCapacity = 0;
        tree.memoValid = 0;
    }
    DropWholes();
}

void CDS_Priority::Forget(Tree& tree, int32_t entry)
{
    if (tree.memoValid > 0)
        tree.memoValid = std::min(tree.memoValid, std::max(0, (entry - tree.memoBegin) / kMemoEntries));
}

// A NaN key is never better than another: a leaf of NaNs and infinities
// holds an infinity, of an entry that the scan then never looks at.
void CDS_Priority::SetLeaf(Tree& tree, int32_t leaf) const
{
    const int32_t first = leaf << kLeafShift;
    Node& node = tree.nodes[tree.leaves + leaf];
    if (first >= count) {
        node = {INFINITY, INT32_MAX};
        return;
    }
    const int32_t end = first + std::min(kLeafEntries, count - first);
    if (tree.defined) {
        node = {INFINITY, INT32_MAX};
        for (int32_t i = first; i < end && node.entry == INT32_MAX; ++i) {
            if (!IsUndefined(&priorities[i]))
                node = {double(i), i};
        }
        return;
    }
    if (tree.nans) {
        node = {INFINITY, INT32_MAX};
        for (int32_t i = first; i < end; ++i) {
            if (std::isnan(numbers[i]) && IsNumber(&priorities[i]))
                node = {-double(i), i};
        }
        return;
    }
    double priority = Key(tree, first);
    priority = std::isnan(priority) ? INFINITY : priority;
    int32_t entry = first;
    for (int32_t i = first + 1; i < end; ++i) {
        const double next = Key(tree, i);
        const bool better = next < priority;
        priority = better ? next : priority;
        entry = better ? i : entry;
    }
    node = {priority, entry};
}

void CDS_Priority::Update(int32_t entry)
{
    for (Tree& tree : trees) {
        Forget(tree, entry);
        if (!tree.nodes)
            continue;
        const int32_t leaf = entry >> kLeafShift;
        if (leaf >= tree.leaves) {
            MemoryManager_Free(tree.nodes);
            tree.nodes = nullptr;
            tree.memoValid = 0;
            continue;
        }
        SetLeaf(tree, leaf);
        Node* nodes = tree.nodes;
        for (int32_t k = (tree.leaves + leaf) / 2; k >= 1; k /= 2) {
            if (!Join(nodes, k))
                break;
        }
    }
    UpdateWhole(entry);
}

double CDS_Priority::LeastKey(const Tree& tree, int32_t from, int32_t to) const
{
    double least = INFINITY;
    if (from >= to)
        return least;
    const int32_t firstLeaf = from >> kLeafShift;
    const int32_t lastLeaf = (to - 1) >> kLeafShift;
    const int32_t firstEnd = firstLeaf == lastLeaf ? to : (firstLeaf + 1) << kLeafShift;
    for (int32_t i = from; i < firstEnd; ++i)
        least = std::min(least, Key(tree, i));
    if (firstLeaf == lastLeaf)
        return least;
    for (int32_t i = lastLeaf << kLeafShift; i < to; ++i)
        least = std::min(least, Key(tree, i));
    for (int32_t l = tree.leaves + firstLeaf + 1, r = tree.leaves + lastLeaf; l < r; l /= 2, r /= 2) {
        if (l & 1)
            least = std::min(least, tree.nodes[l++].priority);
        if (r & 1)
            least = std::min(least, tree.nodes[--r].priority);
    }
    return least;
}

CDS_Priority::Node CDS_Priority::Least(const Tree& tree, int32_t from, int32_t to) const
{
    const double least = LeastKey(tree, from, to);
    return {least, FirstPassing(tree, from, to, [least](double key) { return key <= least; })};
}

template <typename Test>
int32_t CDS_Priority::FirstPassing(const Tree& tree, int32_t from, int32_t to, Test test) const
{
    const auto scan = [&](int32_t first, int32_t end) {
        for (int32_t i = first; i < end; ++i) {
            if (test(Key(tree, i)))
                return i;
        }
        return int32_t(-1);
    };
    // From a node that holds a passing key down to its leaf: the left node
    // while it holds one.
    const auto descend = [&](int32_t k) {
        while (k < tree.leaves)
            k = test(tree.nodes[2 * k].priority) ? 2 * k : 2 * k + 1;
        const int32_t first = (k - tree.leaves) << kLeafShift;
        return scan(first, std::min(first + kLeafEntries, to));
    };
    if (from >= to)
        return -1;
    const int32_t firstLeaf = from >> kLeafShift;
    const int32_t lastLeaf = (to - 1) >> kLeafShift;
    if (firstLeaf == lastLeaf)
        return scan(from, to);
    if (const int32_t found = scan(from, (firstLeaf + 1) << kLeafShift); found >= 0)
        return found;
    // The whole leaves between, in order: the nodes met on the left side as
    // they come, then those met on the right side in reverse.
    int32_t right[32];
    int32_t rights = 0;
    for (int32_t l = tree.leaves + firstLeaf + 1, r = tree.leaves + lastLeaf; l < r; l /= 2, r /= 2) {
        if (l & 1) {
            if (test(tree.nodes[l].priority))
                return descend(l);
            ++l;
        }
        if (r & 1)
            right[rights++] = --r;
    }
    while (rights > 0) {
        const int32_t k = right[--rights];
        if (test(tree.nodes[k].priority))
            return descend(k);
    }
    return scan(lastLeaf << kLeafShift, to);
}

// The scan's candidate only moves down, by more than the precision each time,
// so it ends on the first entry it takes within the precision of the least
// key. Call first the earliest entry within the precision of the least key:
// every candidate before it lies at or above the least key before it, so when
// first beats that key the scan takes first. Otherwise the candidate before
// first is the scan's answer over [begin, first), found the same way, and the
// scan goes on from it over the rest, a few steps at most, as that answer lies
// within a few precisions of the least key. NaN keys are passed over, as the
// scan passes them after its first entry, which is no NaN here.
int32_t CDS_Priority::Follow(Tree& tree, int32_t begin, int32_t end, double precision, bool mixed)
{
    // Mixed, the candidate also moves to later entries within the precision
    // that compare lower exactly; the walk takes those steps.
    const auto walk = [&](int32_t from, int32_t until) {
        return mixed ? MixedWalk(tree, from, until, precision) : WalkOn(tree, from, until, precision);
    };
    int32_t ends[kFollowDepth];
    int32_t depth = 0;
    int32_t pick;
    for (;;) {
        const Node least = begin == 0 && end == count ? tree.nodes[1] : Least(tree, begin, end);
        const double lowest = least.priority;
        // Infinities and NaNs only: none beats the first.
        if (!(lowest < INFINITY)) {
            pick = begin;
            break;
        }
        int32_t first = least.entry;
        double before = LeastKey(tree, begin, first);
        if (first > begin && !(before - lowest > precision)) {
            first = FirstPassing(tree, begin, first, [lowest, precision](double key) {
                return !(key - lowest > precision) && !std::isnan(key);
            });
            before = LeastKey(tree, begin, first);
        }
        if (first == begin || before - Key(tree, first) > precision) {
            pick = mixed ? MixedWalk(tree, first, end, precision) : first;
            break;
        }
        if (depth == kFollowDepth) {
            pick = walk(ScanKeys(tree, begin, first, precision, mixed), end);
            break;
        }
        ends[depth++] = end;
        end = first;
    }
    while (depth > 0)
        pick = walk(pick, ends[--depth]);
    return pick;
}

int32_t CDS_Priority::WalkOn(const Tree& tree, int32_t from, int32_t end, double precision) const
{
    int32_t pick = from;
    for (;;) {
        const double key = Key(tree, pick);
        const int32_t next = FirstPassing(tree, pick + 1, end,
                                          [key, precision](double other) { return key - other > precision; });
        if (next < 0)
            return pick;
        pick = next;
    }
}

int32_t CDS_Priority::ScanKeys(Tree& tree, int32_t begin, int32_t end, double precision, bool mixed)
{
    ++scans;
    if (tree.memoBegin != begin || tree.memoPrecision != precision || tree.memoMixed != mixed) {
        tree.memoBegin = begin;
        tree.memoPrecision = precision;
        tree.memoMixed = mixed;
        tree.memoValid = 0;
    }
    const int32_t runs = (end - begin) / kMemoEntries;
    if (runs > tree.memoCapacity) {
        const int32_t grown = std::max(runs, tree.memoCapacity + tree.memoCapacity / 2);
        if (Resize(&tree.memo, grown))
            tree.memoCapacity = grown;
    }
    int32_t known = std::min(tree.memoValid, runs);
    int32_t pick = known > 0 ? tree.memo[known - 1] : begin;
    int32_t next = known > 0 ? begin + known * kMemoEntries : begin + 1;
    for (; known < std::min(runs, tree.memoCapacity); ++known) {
        const int32_t runEnd = begin + (known + 1) * kMemoEntries;
        pick = ScanOn(tree, pick, next, runEnd, precision, mixed);
        next = runEnd;
        tree.memo[known] = pick;
        tree.memoValid = known + 1;
    }
    return ScanOn(tree, pick, next, end, precision, mixed);
}

int32_t CDS_Priority::ScanOn(const Tree& tree, int32_t pick, int32_t next, int32_t end, double precision, bool mixed)
{
    scanned += std::max(0, end - next);
    if (mixed) {
        for (int32_t i = next; i < end; ++i) {
            if (MixedBeats(tree, i, pick, precision))
                pick = i;
        }
        return pick;
    }
    for (int32_t i = next; i < end; ++i) {
        if (Key(tree, pick) - Key(tree, i) > precision)
            pick = i;
    }
    return pick;
}

int32_t CDS_Priority::FirstDefined(int32_t from)
{
    Tree& tree = trees[3];
    const int32_t leaf = from >> kLeafShift;
    const int32_t leafEnd = tree.nodes || MakeTree(tree) ? std::min(count, (leaf + 1) << kLeafShift) : count;
    for (int32_t i = from; i < leafEnd; ++i) {
        if (!IsUndefined(&priorities[i]))
            return i;
    }
    if (leafEnd == count)
        return count;
    // The first right neighbour on the way up that holds one holds the first after the leaf.
    for (int32_t k = tree.leaves + leaf; k > 1; k /= 2) {
        if (!(k & 1) && tree.nodes[k + 1].priority < INFINITY)
            return tree.nodes[k + 1].entry;
    }
    return count;
}

// Two numbers compare as two reals, whatever kinds hold them, NaNs included,
// except an int64 against an integer kind, which compares exactly.
int32_t CDS_Priority::Scan(bool high)
{
    ++scans;
    scanned += count;
    const int wanted = high ? 1 : -1;
    const auto compare = [this](int32_t a, int32_t b) {
        if (ExactPair(&priorities[a], &priorities[b]))
            return CompareExactly(&priorities[a], &priorities[b]);
        if (!IsNumber(&priorities[a]) || !IsNumber(&priorities[b]))
            return RValue_Compare(&priorities[a], &priorities[b], g_DsPrecision, false);
        RValue lhs;
        RValue rhs;
        RValue_SetReal(&lhs, numbers[a]);
        RValue_SetReal(&rhs, numbers[b]);
        return RValue_Compare(&lhs, &rhs, g_DsPrecision, false);
    };
    int32_t best = 0;
    for (int32_t i = 1; i < count; ++i) {
        if (compare(i, best) == wanted)
            best = i;
    }
    return best;
}

void CDS_Priority::Refit()
{
    DropTrees();
    DropExact();
    oddPriorities = 0;
    nanPriorities = 0;
    textPriorities = 0;
    int64Priorities = 0;
    widePriorities = 0;
    undefinedPriorities = 0;
    integerPriorities = 0;
    looseBools = 0;
    for (int32_t i = 0; i < count; ++i)
        Number(i);
}

bool CDS_Priority::Mixed() const
{
    return int64Priorities > 0 && (widePriorities > 0 || TreePrecision() >= 1);
}

// Against an int64 the candidate's later entries within the precision may
// still compare lower, exactly: the walk's steps find the first entry that
// beats the candidate as the scan compares them, on the tree of the reals
// for those lower by more than the precision, and on a tree of the whole
// values for those an exact comparison takes. Among int64s alone (no int32s
// or bools), and among all the integer kinds below a precision of 1, the
// exact steps are those to each lower integer in turn, whose end is the
// earliest least one: the walk goes there at once, unless a real far enough
// below comes first.
bool CDS_Priority::MixedBeats(const Tree& tree, int32_t entry, int32_t pick, double precision) const
{
    const RValue* a = &priorities[entry];
    const RValue* b = &priorities[pick];
    if (ExactPair(a, b)) {
        const int order = CompareExactly(a, b);
        return tree.high ? order > 0 : order < 0;
    }
    return IsNumber(a) && IsNumber(b) && Key(tree, pick) - Key(tree, entry) > precision;
}

CDS_Priority::Step CDS_Priority::MixedStep(Tree& tree, int32_t pick, int32_t from, int32_t end, double precision)
{
    const double key = Key(tree, pick);
    const int32_t far = FirstPassing(tree, from, end,
                                     [key, precision](double other) { return key - other > precision; });
    const int32_t until = far < 0 ? end : far;
    const RValue* candidate = &priorities[pick];
    // To the entry that beats the candidate; none: the candidate is the answer.
    const auto stepTo = [pick, end](int32_t beating) {
        return beating < 0 ? Step{pick, end} : Step{beating, beating + 1};
    };
    if (!IsInteger(candidate))
        return stepTo(far);
    const bool wide = IsInt64(candidate);
    // Below a precision of 1 two integers of any kinds compare by value,
    // exactly or as reals; int64s compare so with each other at any.
    if ((wide && integerPriorities == 0) || precision < 1) {
        const WholeTree* wholeTree = Wholes(integerPriorities == 0, tree.high);
        if (!wholeTree)
            return {pick, -1};
        const WholeNode least = LeastWhole(*wholeTree, from, until);
        const int32_t reached = least.key < WholeKey(*wholeTree, candidate) ? least.entry : pick;
        if (far < 0)
            return {reached, end};
        return MixedBeats(tree, far, reached, precision) ? Step{far, far + 1} : Step{reached, far + 1};
    }
    // An int64 against the int64s, int32s and bools; an int32 or a bool against the int64s.
    const WholeTree* wholeTree = Wholes(!wide, tree.high);
    if (!wholeTree)
        return {pick, -1};
    const int32_t lower = FirstWholeBelow(*wholeTree, from, until, WholeKey(*wholeTree, candidate));
    return stepTo(lower >= 0 ? lower : far);
}

int32_t CDS_Priority::MixedWalk(Tree& tree, int32_t from, int32_t end, double precision)
{
    int32_t pick = from;
    int32_t next = from + 1;
    for (int32_t steps = 0; next < end && !walkGaveUp; ++steps) {
        const Step step = steps < kMixedSteps ? MixedStep(tree, pick, next, end, precision) : Step{pick, -1};
        walkGaveUp = step.next < 0;
        pick = step.pick;
        next = step.next;
    }
    return pick;
}

int64_t CDS_Priority::WholeKey(const WholeTree& tree, const RValue* priority)
{
    const int64_t whole = WholeValue(priority);
    return tree.high ? ~whole : whole;
}

CDS_Priority::WholeNode CDS_Priority::WholeLeaf(const WholeTree& tree, int32_t entry) const
{
    const RValue* priority = entry < count ? &priorities[entry] : nullptr;
    if (!priority || !(tree.wides ? IsInt64(priority) : IsInteger(priority)))
        return {kNoWhole.key, kNoWhole.entry};
    return {WholeKey(tree, priority), entry};
}

CDS_Priority::WholeTree* CDS_Priority::Wholes(bool wides, bool high)
{
    WholeTree& tree = wholes[(wides ? 0 : 2) + (high ? 1 : 0)];
    if (tree.nodes)
        return &tree;
    if (!ResizeTree(&tree.nodes, count, &tree.leaves))
        return nullptr;
    made += count;
    const int32_t size = tree.leaves;
    for (int32_t i = 0; i < size; ++i)
        tree.nodes[size + i] = WholeLeaf(tree, i);
    for (int32_t k = size - 1; k >= 1; --k) {
        tree.nodes[k] = {kNoWhole.key, kNoWhole.entry};
        JoinWhole(tree.nodes, k);
    }
    return &tree;
}

void CDS_Priority::UpdateWhole(int32_t entry)
{
    for (WholeTree& tree : wholes) {
        if (!tree.nodes)
            continue;
        if (entry >= tree.leaves) {
            MemoryManager_Free(tree.nodes);
            tree.nodes = nullptr;
            continue;
        }
        tree.nodes[tree.leaves + entry] = WholeLeaf(tree, entry);
        for (int32_t k = (tree.leaves + entry) / 2; k >= 1; k /= 2) {
            if (!JoinWhole(tree.nodes, k))
                break;
        }
    }
}

void CDS_Priority::DropWholes()
{
    for (WholeTree& tree : wholes) {
        MemoryManager_Free(tree.nodes);
        tree.nodes = nullptr;
    }
}

CDS_Priority::WholeNode CDS_Priority::LeastWhole(const WholeTree& tree, int32_t from, int32_t to) const
{
    WholeNode best = {kNoWhole.key, kNoWhole.entry};
    WholeNode right[32];
    int32_t rights = 0;
    const auto take = [&best](const WholeNode& node) { best = WholeBefore(node, best) ? node : best; };
    for (int32_t l = tree.leaves + from, r = tree.leaves + to; l < r; l /= 2, r /= 2) {
        if (l & 1)
            take(tree.nodes[l++]);
        if (r & 1)
            right[rights++] = tree.nodes[--r];
    }
    while (rights > 0)
        take(right[--rights]);
    return best;
}

int32_t CDS_Priority::FirstWholeBelow(const WholeTree& tree, int32_t from, int32_t to, int64_t key) const
{
    const auto passes = [key](const WholeNode& node) { return node.entry != kNoWhole.entry && node.key < key; };
    const auto descend = [&](int32_t k) {
        while (k < tree.leaves)
            k = passes(tree.nodes[2 * k]) ? 2 * k : 2 * k + 1;
        return tree.nodes[k].entry;
    };
    int32_t right[32];
    int32_t rights = 0;
    for (int32_t l = tree.leaves + from, r = tree.leaves + to; l < r; l /= 2, r /= 2) {
        if (l & 1) {
            if (passes(tree.nodes[l]))
                return descend(l);
            ++l;
        }
        if (r & 1)
            right[rights++] = --r;
    }
    while (rights > 0) {
        const int32_t k = right[--rights];
        if (passes(tree.nodes[k]))
            return descend(k);
    }
    return -1;
}

int32_t CDS_Priority::ExactKind() const
{
    if (textPriorities == count)
        return VALUE_STRING;
    if (int64Priorities > 0 && int64Priorities + undefinedPriorities == count)
        return VALUE_INT64;
    return VALUE_UNSET;
}

// Texts compare by their bytes, as unsigned characters: a total order, so
// the scan's answer is the earliest entry of the least.
int32_t CDS_Priority::BetterExact(const ExactTree& tree, int32_t a, int32_t b) const
{
    if (a < 0 || b < 0)
        return a < 0 ? b : a;
    const int order = strcmp(priorities[b].str->text, priorities[a].str->text);
    return (tree.high ? order > 0 : order < 0) ? b : a;
}

bool CDS_Priority::LeastExact(ExactTree& tree, int32_t* entry)
{
    if (!tree.nodes) {
        if (!ResizeTree(&tree.nodes, count, &tree.leaves))
            return false;
        made += count;
        const int32_t size = tree.leaves;
        for (int32_t i = 0; i < size; ++i)
            tree.nodes[size + i] = i < count ? i : -1;
        for (int32_t k = size - 1; k >= 1; --k)
            tree.nodes[k] = BetterExact(tree, tree.nodes[2 * k], tree.nodes[2 * k + 1]);
    }
    *entry = tree.nodes[1];
    return true;
}

void CDS_Priority::UpdateExact(int32_t entry)
{
    const bool holds = ExactKind() == VALUE_STRING;
    for (ExactTree& tree : exact) {
        if (!tree.nodes)
            continue;
        if (!holds || entry >= tree.leaves) {
            MemoryManager_Free(tree.nodes);
            tree.nodes = nullptr;
            continue;
        }
        int32_t k = tree.leaves + entry;
        tree.nodes[k] = entry < count ? entry : -1;
        for (k /= 2; k >= 1; k /= 2)
            tree.nodes[k] = BetterExact(tree, tree.nodes[2 * k], tree.nodes[2 * k + 1]);
    }
}

void CDS_Priority::DropExact()
{
    for (ExactTree& tree : exact) {
        MemoryManager_Free(tree.nodes);
        tree.nodes = nullptr;
    }
}
