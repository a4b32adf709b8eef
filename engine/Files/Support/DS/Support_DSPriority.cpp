#include "Files/Support/DS/Support_DSPriority.h"

#include <algorithm>
#include <cmath>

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

// True when a plain real lies beyond the extreme by more than the precision
// (at least 0): RValue_Compare of the two at the ds precision gives -1 (1 for
// the highest). Two infinities of one sign are a tie. Free of branches, as the
// outcomes follow no pattern.
bool Beyond(double extreme, double priority, bool high, double precision)
{
    const double d = extreme - priority;
    return high ? d > precision : d < -precision;
}

// Sets node k from its two nodes, the left one on ties: its entries are the
// earlier ones, and a leaf without entries only ever follows others. False
// when the node stays as it was. The pick is a load, not a branch, as the
// outcomes follow no pattern.
bool Join(auto* nodes, int32_t k, bool high)
{
    const auto* pair = &nodes[2 * k];
    const bool right = high ? pair[1].priority > pair[0].priority : pair[1].priority < pair[0].priority;
    const auto pick = pair[int(right)];
    if (nodes[k].entry == pick.entry && nodes[k].priority == pick.priority)
        return false;
    nodes[k] = pick;
    return true;
}

// A real that is a number: what the tree can order.
bool IsPlain(const RValue* priority)
{
    return priority->kind == VALUE_REAL && !std::isnan(priority->real);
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
    if (!Resize(&values, newCapacity) || !Resize(&priorities, newCapacity)) {
        // Both arrays keep at least the old capacity.
        Error_Print("Unable to grow ds_priority to %d entries", newCapacity);
        return false;
    }
    capacity = newCapacity > 0 ? newCapacity : 0;
    return true;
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
    if (IsPlain(&priorities[entry])) {
        Update(entry);
        return;
    }
    ++oddPriorities;
    DropTrees();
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
    // A NaN precision makes every comparison of the scan a strict one.
    Tree& tree = trees[high ? 1 : 0];
    if (oddPriorities == 0 && g_DsPrecision >= 0 && (tree.nodes || MakeTree(tree))) {
        const int32_t extreme = tree.nodes[1].entry;
        // The walk below and the caller's removal read the entry, its leaf's
        // entries and the nodes above its leaf: fetched at once, their misses
        // overlap.
        __builtin_prefetch(&values[extreme]);
        __builtin_prefetch(&priorities[extreme]);
        __builtin_prefetch(&priorities[extreme & ~(kLeafEntries - 1)]);
        for (int32_t k = tree.leaves + (extreme >> kLeafShift); k > 1; k /= 2)
            __builtin_prefetch(&tree.nodes[k & ~1]);
        if (AloneBefore(tree, extreme))
            return extreme;
    }
    const int wanted = high ? 1 : -1;
    int32_t best = 0;
    for (int32_t i = 1; i < count; ++i) {
        if (RValue_Compare(&priorities[i], &priorities[best], g_DsPrecision, false) == wanted)
            best = i;
    }
    return best;
}

void CDS_Priority::RemoveAt(int32_t index, RValue* out)
{
    if (!IsPlain(&priorities[index]))
        --oddPriorities;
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
    RValue_SetUndefined(&values[count]);
    RValue_SetUndefined(&priorities[count]);
    // The last entry took the freed number, which wins more ties.
    if (index != count)
        Update(index);
    Update(count);
}

void CDS_Priority::SetPriority(int32_t index, const RValue* priority)
{
    const bool wasPlain = IsPlain(&priorities[index]);
    DS_Store(&priorities[index], priority, &proxy, DS_KIND_PRIORITY, this);
    const bool plain = IsPlain(&priorities[index]);
    oddPriorities += int32_t(wasPlain) - int32_t(plain);
    if (!plain)
        DropTrees();
    else
        Update(index);
}

void CDS_Priority::Clear()
{
    for (int32_t i = 0; i < capacity; ++i) {
        RValue_Free(&values[i]);
        RValue_Free(&priorities[i]);
    }
    MemoryManager_Free(values);
    MemoryManager_Free(priorities);
    values = nullptr;
    priorities = nullptr;
    count = 0;
    capacity = 0;
    oddPriorities = 0;
    DropTrees();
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
    int32_t size = kDSPriorityGrowth;
    while (size < needed && size <= INT32_MAX / 4)
        size *= 2;
    if (size < needed || !Resize(&tree.nodes, size * 2)) {
        Error_Print("Unable to order ds_priority of %d entries", count);
        return false;
    }
    tree.leaves = size;
    for (int32_t i = 0; i < size; ++i)
        SetLeaf(tree, i);
    for (int32_t k = size - 1; k >= 1; --k) {
        tree.nodes[k].entry = -1;
        Join(tree.nodes, k, tree.high);
    }
    return true;
}

void CDS_Priority::DropTrees()
{
    for (Tree& tree : trees) {
        MemoryManager_Free(tree.nodes);
        tree.nodes = nullptr;
        tree.leaves = 0;
    }
}

void CDS_Priority::SetLeaf(Tree& tree, int32_t leaf) const
{
    const int32_t first = leaf << kLeafShift;
    Node& node = tree.nodes[tree.leaves + leaf];
    if (first >= count) {
        node = {tree.high ? -INFINITY : INFINITY, INT32_MAX};
        return;
    }
    const int32_t end = first + std::min(kLeafEntries, count - first);
    double priority = priorities[first].real;
    int32_t entry = first;
    for (int32_t i = first + 1; i < end; ++i) {
        const double next = priorities[i].real;
        const bool better = tree.high ? next > priority : next < priority;
        priority = better ? next : priority;
        entry = better ? i : entry;
    }
    node = {priority, entry};
}

void CDS_Priority::Update(int32_t entry)
{
    for (Tree& tree : trees) {
        if (!tree.nodes)
            continue;
        const int32_t leaf = entry >> kLeafShift;
        if (leaf >= tree.leaves) {
            MemoryManager_Free(tree.nodes);
            tree.nodes = nullptr;
            continue;
        }
        SetLeaf(tree, leaf);
        Node* nodes = tree.nodes;
        for (int32_t k = (tree.leaves + leaf) / 2; k >= 1; k /= 2) {
            if (!Join(nodes, k, tree.high))
                break;
        }
    }
}

// The scan ends on an entry no later entry beats and no earlier one within the
// precision of the extreme; the earliest entry of the extreme priority is that
// entry when the nearest of the entries before it is clear of the precision.
bool CDS_Priority::AloneBefore(const Tree& tree, int32_t extreme) const
{
    const double best = tree.nodes[1].priority;
    const double precision = g_DsPrecision;
    // The entries before the extreme one that share its leaf, then the nodes
    // that cover the leaves before that leaf, bottom up.
    const int32_t leaf = extreme >> kLeafShift;
    bool alone = true;
    for (int32_t i = leaf << kLeafShift; i < extreme; ++i)
        alone &= Beyond(best, priorities[i].real, tree.high, precision);
    // The left end of the range is a power of two: it moves only at the root.
    for (int32_t from = tree.leaves, to = tree.leaves + leaf; from < to; from /= 2, to /= 2) {
        const bool covers = to & 1;
        to -= int32_t(covers);
        alone &= !covers | Beyond(best, tree.nodes[to].priority, tree.high, precision);
    }
    return alone;
}

void CDS_Priority::Refit()
{
    DropTrees();
    oddPriorities = 0;
    for (int32_t i = 0; i < count; ++i)
        oddPriorities += IsPlain(&priorities[i]) ? 0 : 1;
}
