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

// Sizes a text tree's nodes for a leaf per entry: a power of two of leaves,
// the joined nodes above them first. False past the index range or out of
// memory.
bool ResizeTree(int32_t** nodes, int32_t needed, int32_t* leaves)
{
    int32_t size = kDSPriorityGrowth;
    while (size < needed && size <= INT32_MAX / 4)
        size *= 2;
    if (size < needed || !Resize(nodes, size * 2))
        return false;
    *leaves = size;
    return true;
}

bool IsNumber(const RValue* priority)
{
    const uint32_t kind = RValue_Kind(priority);
    return kind == VALUE_REAL || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

bool IsUndefined(const RValue* priority)
{
    return RValue_Kind(priority) == VALUE_UNDEFINED;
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

// Such a pair by value: a difference of two int64s far apart would wrap, and
// no order of entries could follow it.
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

// What the trees order a number by: its real; NaN for every kind that is no
// number, which the scan compares itself.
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
    if (IsLooseBool(priority))
        looseBools += delta;
    if (!std::isnan(numbers[entry]) || IsUndefined(priority))
        return;
    (IsNumber(priority) ? nanPriorities : oddPriorities) += delta;
    if (TextOf(priority))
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
    Update(entry);
}

int32_t CDS_Priority::FindValue(const RValue* value) const
{
    for (int32_t i = 0; i < count; ++i) {
        if (RValue_Compare(&values[i], value, g_DsPrecision, false) == 0)
            return i;
    }
    return -1;
}

PriorityEntries CDS_Priority::Entries()
{
    return {values, priorities, numbers, count, TreeRoom(), &scanned, &made};
}

// Room for the queue to double, as far as its arrays have it: a queue
// hovering at one size keeps its trees, and one that shrank after growing
// makes them for what it holds.
int32_t CDS_Priority::TreeRoom() const
{
    return std::max(count, int32_t(std::min(int64_t(capacity), 2 * int64_t(count))));
}

PriorityScanMode CDS_Priority::Mode(bool high) const
{
    // A negative or NaN precision compares without one.
    const double precision = g_DsPrecision >= 0 ? g_DsPrecision : 0.0;
    RValue nan;
    RValue zero;
    RValue_SetReal(&nan, NAN);
    RValue_SetReal(&zero, 0.0);
    const bool nanWild = nanPriorities > 0 && RValue_Compare(&nan, &zero, g_DsPrecision, false) == (high ? 1 : -1);
    // Below a precision of 1 two integers a real holds exactly compare as
    // their reals do.
    const bool asReals = int64Priorities == 0 || (widePriorities == 0 && precision < 1);
    const bool allWide = int64Priorities > 0 && int64Priorities + undefinedPriorities == count;
    return {precision, asReals, allWide, nanWild};
}

int32_t CDS_Priority::FindExtreme(bool high)
{
    if (count <= 0)
        return -1;
    if (textPriorities == count) {
        if (int32_t entry; LeastExact(exact[high ? 1 : 0], &entry))
            return entry;
        return Scan(high);
    }
    // Other values among the numbers, or a bool whose real and whole value
    // disagree against an int64 (which takes its whole value at any
    // precision): only the scan orders them.
    if (oddPriorities > 0 || (int64Priorities > 0 && looseBools > 0))
        return Scan(high);
    // Undefined compares with no number: a first entry of it is never replaced.
    if (IsUndefined(&priorities[0]))
        return 0;
    PriorityScan& tree = numberTrees[high ? 1 : 0];
    const PriorityEntries entries = Entries();
    if (!tree.nodes && !PriorityScan_Make(&tree, entries))
        return Scan(high);
    const int32_t answer = PriorityScan_Answer(&tree, entries, Mode(high));
    return answer >= 0 ? answer : Scan(high);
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
    Update(count);
    if (index != count)
        Update(index);
}

void CDS_Priority::SetPriority(int32_t index, const RValue* priority)
{
    Tally(index, -1);
    DS_Store(&priorities[index], priority, &proxy, DS_KIND_PRIORITY, this);
    Number(index);
    Update(index);
}

void CDS_Priority::Update(int32_t entry)
{
    const PriorityEntries entries = Entries();
    for (PriorityScan& tree : numberTrees)
        PriorityScan_Update(&tree, entries, entry);
    UpdateExact(entry);
}

void CDS_Priority::DropTrees()
{
    for (PriorityScan& tree : numberTrees)
        PriorityScan_Drop(&tree);
    DropExact();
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
    looseBools = 0;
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
    oddPriorities = 0;
    nanPriorities = 0;
    textPriorities = 0;
    int64Priorities = 0;
    widePriorities = 0;
    undefinedPriorities = 0;
    looseBools = 0;
    for (int32_t i = 0; i < count; ++i)
        Number(i);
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
        if (!ResizeTree(&tree.nodes, TreeRoom(), &tree.leaves))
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
    const bool holds = textPriorities == count;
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
