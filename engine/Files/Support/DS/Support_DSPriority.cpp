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

// RValue_Compare of two plain reals at the ds precision: two infinities of
// one sign are a tie.
int ComparePlain(double a, double b)
{
    const double d = a - b;
    if (std::isnan(d) || std::fabs(d) <= g_DsPrecision)
        return 0;
    return d < 0 ? -1 : 1;
}

// Sets the parent from its two nodes, the left one (its entries the earlier)
// on ties; false when the parent stays as it was.
bool Join(auto& parent, const auto& left, const auto& right, bool high)
{
    const bool better = high ? right.priority > left.priority : right.priority < left.priority;
    const auto& pick = better || (right.priority == left.priority && right.entry < left.entry) ? right : left;
    if (parent.entry == pick.entry && parent.priority == pick.priority)
        return false;
    parent = pick;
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
        // The walk below and the caller's removal read the entry and the nodes
        // above its leaf: fetched at once, their misses overlap.
        __builtin_prefetch(&values[extreme]);
        __builtin_prefetch(&priorities[extreme]);
        for (int32_t k = tree.leaves + extreme; k > 1; k /= 2)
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
    int32_t size = kDSPriorityGrowth;
    while (size < count && size <= INT32_MAX / 4)
        size *= 2;
    if (size < count || !Resize(&tree.nodes, size * 2)) {
        Error_Print("Unable to order ds_priority of %d entries", count);
        return false;
    }
    tree.leaves = size;
    for (int32_t i = 0; i < size; ++i)
        SetLeaf(tree, i);
    for (int32_t k = size - 1; k >= 1; --k) {
        tree.nodes[k].entry = -1;
        Join(tree.nodes[k], tree.nodes[2 * k], tree.nodes[2 * k + 1], tree.high);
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

void CDS_Priority::SetLeaf(Tree& tree, int32_t entry) const
{
    Node& leaf = tree.nodes[tree.leaves + entry];
    if (entry < count)
        leaf = {priorities[entry].real, entry};
    else
        leaf = {tree.high ? -INFINITY : INFINITY, INT32_MAX};
}

void CDS_Priority::Update(int32_t entry)
{
    for (Tree& tree : trees) {
        if (!tree.nodes)
            continue;
        if (entry >= tree.leaves) {
            MemoryManager_Free(tree.nodes);
            tree.nodes = nullptr;
            continue;
        }
        SetLeaf(tree, entry);
        Node* nodes = tree.nodes;
        for (int32_t k = (tree.leaves + entry) / 2; k >= 1; k /= 2) {
            if (!Join(nodes[k], nodes[2 * k], nodes[2 * k + 1], tree.high))
                break;
        }
    }
}

// The scan ends on an entry no later entry beats and no earlier one within the
// precision of the extreme; the earliest entry of the extreme priority is that
// entry when the nearest of the entries before it is clear of the precision.
bool CDS_Priority::AloneBefore(const Tree& tree, int32_t extreme) const
{
    const int wanted = tree.high ? 1 : -1;
    const double best = tree.nodes[1].priority;
    const auto clear = [&](int32_t node) { return ComparePlain(best, tree.nodes[node].priority) == wanted; };
    // The nodes that cover the leaves before the extreme one, bottom up.
    for (int32_t from = tree.leaves, to = tree.leaves + extreme; from < to; from /= 2, to /= 2) {
        if ((from & 1) && !clear(from++))
            return false;
        if ((to & 1) && !clear(--to))
            return false;
    }
    return true;
}

void CDS_Priority::Refit()
{
    DropTrees();
    oddPriorities = 0;
    for (int32_t i = 0; i < count; ++i)
        oddPriorities += IsPlain(&priorities[i]) ? 0 : 1;
}
