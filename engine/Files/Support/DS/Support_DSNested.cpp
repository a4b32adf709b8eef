#include "Files/Support/DS/Support_DSNested.h"

#include "Files/Support/DS/Support_DS.h"
#include "Platform/MemoryManager.h"

namespace {

struct DSNestedPending {
    int32_t kind;
    void* structure;
};

// Guarded by the DsMutex, which every clear holds.
int32_t g_Depth = 0;
const void* g_Clearing = nullptr;
DSNestedPending* g_Pending = nullptr;
int32_t g_PendingCount = 0;
int32_t g_PendingCapacity = 0;

bool Push(int32_t kind, void* structure)
{
    if (g_PendingCount == g_PendingCapacity) {
        const int32_t capacity = g_PendingCapacity ? g_PendingCapacity * 2 : 16;
        auto* grown = static_cast<DSNestedPending*>(
            LX_REALLOC(g_Pending, uint64_t(capacity) * sizeof(DSNestedPending)));
        if (!grown)
            return false;
        g_Pending = grown;
        g_PendingCapacity = capacity;
    }
    g_Pending[g_PendingCount++] = {kind, structure};
    return true;
}

}  // namespace

DsNestedScope::DsNestedScope(const void* clearing)
{
    if (g_Depth++ == 0)
        g_Clearing = clearing;
}

DsNestedScope::~DsNestedScope()
{
    if (g_Depth > 1) {
        --g_Depth;
        return;
    }
    // Destroying a queued structure clears it, which may queue more.
    while (g_PendingCount > 0) {
        const DSNestedPending next = g_Pending[--g_PendingCount];
        DS_DeleteStructure(next.kind, next.structure);
    }
    g_Depth = 0;
    g_Clearing = nullptr;
}

namespace {

// The kind of structure a marked value names; 0 for an unmarked one.
int32_t DsNested_KindOf(const RValue* value)
{
    if (value->kind & DS_MARK_MAP)
        return DS_KIND_MAP;
    if (value->kind & DS_MARK_LIST)
        return DS_KIND_LIST;
    return 0;
}

}  // namespace

void DsNested_Release(const RValue* value, uint64_t holder)
{
    const int32_t kind = DsNested_KindOf(value);
    if (!kind)
        return;
    DsTable* table = &g_DsTables[kind];
    const int32_t index = DS_IndexOf(value);
    void* structure = DsTable_Get(table, index);
    if (!structure || structure == g_Clearing || table->owners[size_t(index)] != holder)
        return;
    // Out of the table first: a later mark naming it finds an empty slot.
    DsTable_Release(table, index);
    if (!Push(kind, structure))
        DS_DeleteStructure(kind, structure);
}

void DsNested_Adopt(const RValue* value, uint64_t holder)
{
    const int32_t kind = DsNested_KindOf(value);
    if (!kind)
        return;
    // The map table is a worker thread's too.
    DsMutexGuard guard;
    DsTable* table = &g_DsTables[kind];
    const int32_t index = DS_IndexOf(value);
    if (DsTable_Get(table, index))
        table->owners[size_t(index)] = holder;
}
