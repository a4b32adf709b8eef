/*
 * Gives variable names integer ids and turns ids back into names. A new name takes the first free
 * position of the instance-name table, its id is 100000 plus that position, and a hash map leads
 * from the name to the id. The lookup functions differ in whether they ask the map or the builtin
 * registry first and in whether an unknown name gets an id. Table and map hold separate copies of
 * a name, each freed by its own owner. The global-name table records names in order and takes no
 * part in finding ids.
 */
#include "Files/Code/Variable/Variable_Names.h"

#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/StructPrototype.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

int32_t g_VarInstanceCount = 2;
int32_t g_VarGlobalCount = 0;
int32_t g_VarMaxLocals = 0;

namespace {

constexpr int32_t kNameMapCapacity = 128;
constexpr int32_t kGrowthStep = 8;

// A growable table of owned names; null entries are free positions. Names
// are only added, so no position below firstFree ever becomes free again.
struct NameTable {
    char** names;
    // One past the highest position stored so far; positions below it may still be null when a
    // name was stored further ahead.
    int32_t count;
    int32_t capacity;
    int32_t firstFree;
};

NameTable g_GlobalNames;
NameTable g_InstanceNames;
CHashMap<const char*, int32_t>* g_NameMap;

// The keys are copies made by Variable_MapName, so the map has to release them itself.
void FreeMapKey(const char** key, CHashMapEntry<const char*, int32_t>*)
{
    MemoryManager_Free(const_cast<char*>(*key));
}

CHashMap<const char*, int32_t>* NameMap()
{
    if (!g_NameMap)
        g_NameMap = new CHashMap<const char*, int32_t>(kNameMapCapacity, FreeMapKey);
    return g_NameMap;
}

// Resets the whole struct, firstFree included, so the next allocation starts again at position 0,
// which is id 100000.
void NameTable_Free(NameTable* table)
{
    for (int32_t i = 0; i < table->count; ++i)
        MemoryManager_Free(table->names[i]);
    MemoryManager_Free(table->names);
    *table = {};
}

bool NameTable_Reserve(NameTable* table, int32_t capacity)
{
    if (capacity <= table->capacity)
        return true;
    auto* names = static_cast<char**>(LX_REALLOC(table->names, sizeof(char*) * uint64_t(capacity)));
    // On failure the table's fields stay as they were and its names remain usable.
    if (!names)
        return false;
    // The new tail must be null, because a null entry is what marks a position as free.
    memset(names + table->capacity, 0, sizeof(char*) * size_t(capacity - table->capacity));
    table->names = names;
    table->capacity = capacity;
    return true;
}

// Stores a copy of the name at a position, raising the count to cover it.
bool NameTable_Store(NameTable* table, int32_t position, const char* name)
{
    if (position >= table->capacity) {
        // By half the table at least: a table filled name by name is copied
        // a logarithmic number of times, not once per eight names.
        const int64_t step = table->capacity / 2 > kGrowthStep ? table->capacity / 2 : kGrowthStep;
        // An empty table storing position 0 grows to 8; a full one of 128 storing position 128
        // grows to 128 + 64 = 192. The sum is 64-bit so that passing INT32_MAX is noticed and
        // refused.
        const int64_t grown = int64_t(position) + step;
        if (grown > INT32_MAX || !NameTable_Reserve(table, int32_t(grown)))
            return false;
    }
    // The old name is freed before the new one is copied, so the argument must not be the string
    // already held at this position.
    MemoryManager_Free(table->names[position]);
    table->names[position] = String_Duplicate(name);
    if (position >= table->count)
        table->count = position + 1;
    return true;
}

// Moves the cursor on past filled positions, so repeated calls do not rescan the start. With names
// at 0, 1 and 3 it gives 2, and once that is filled it gives 4.
int32_t FirstFreePosition(NameTable* table)
{
    while (table->firstFree < table->count && table->names[table->firstFree])
        ++table->firstFree;
    return table->firstFree;
}

int32_t MapFind(const char* name)
{
    const auto* entry = NameMap()->Find(name);
    return entry ? entry->value : -1;
}

// The one id allocator of every name table: the first free position of the
// instance-name table, so that two names never share an id.
int32_t AllocateId(const char* name)
{
    const int32_t position = FirstFreePosition(&g_InstanceNames);
    // The name is stored before it is mapped, so a failed store leaves no id in the map without a
    // table entry.
    if (!NameTable_Store(&g_InstanceNames, position, name))
        return -1;
    const int32_t id = VARIABLE_ID_BASE + position;
    Variable_MapName(name, id);
    return id;
}

}  // namespace

// Every id handed out so far goes, and with them the shared prototypes,
// whose members stand under such ids.
void Variable_InitNameTables(int32_t globalCapacity, int32_t instanceCapacity, int32_t)
{
    StructPrototype_ForgetAll();
    NameTable_Free(&g_GlobalNames);
    NameTable_Free(&g_InstanceNames);
    NameTable_Reserve(&g_GlobalNames, globalCapacity);
    NameTable_Reserve(&g_InstanceNames, instanceCapacity);
    if (g_NameMap)
        g_NameMap->Clear();
    delete g_NameMap;
    g_NameMap = new CHashMap<const char*, int32_t>(kNameMapCapacity, FreeMapKey);
}

// The map comes before the builtin registry, so a name stored under a given id keeps that id even
// if it is also a builtin name.
int32_t Variable_InstanceNameToId(const char* name, int32_t)
{
    const int32_t mapped = MapFind(name);
    if (mapped >= 0)
        return mapped;
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0)
        return builtin;
    return AllocateId(name);
}

// Here the builtin registry wins over the map, the reverse of Variable_InstanceNameToId; the order
// matters for a name known to both.
int32_t Variable_GlobalNameToId(const char* name)
{
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0)
        return builtin;
    const int32_t mapped = MapFind(name);
    if (mapped >= 0)
        return mapped;
    return AllocateId(name);
}

int32_t Variable_FindOrAllocSlot(const void*, const char* name)
{
    const int32_t mapped = MapFind(name);
    if (mapped >= 0)
        return mapped;
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0)
        return builtin;
    return AllocateId(name);
}

// Neither allocates nor asks the builtin registry: a builtin name gives -1 unless it was also
// mapped.
int32_t Variable_FindSlot(const void*, const char* name)
{
    return MapFind(name);
}

int32_t Variable_FindSlotId(const char* name)
{
    return MapFind(name);
}

void Variable_MapName(const char* name, int32_t id)
{
    // The map gets its own copy, so the caller's string may go away afterwards.
    NameMap()->Insert(String_Duplicate(name), id);
}

void Variable_StoreName(const char* name, int32_t id)
{
    // Id 100005 goes to position 5. Storing ahead of the count leaves gaps that later allocations
    // fill, and a refused store is not mapped either.
    if (id < VARIABLE_ID_BASE || !NameTable_Store(&g_InstanceNames, id - VARIABLE_ID_BASE, name))
        return;
    Variable_MapName(name, id);
}

// This is the sole writer of the global table, so names land one after another in call order.
void Variable_AddGlobalName(const char* name)
{
    NameTable_Store(&g_GlobalNames, FirstFreePosition(&g_GlobalNames), name);
}

// The returned string still belongs to the table or map, so it must not be freed and does not
// outlast Variable_InitNameTables.
const char* Variable_GetName(int32_t, int32_t id)
{
    if (id < VARIABLE_ID_BASE)
        return Variable_BuiltIn_GetName(id);
    const int32_t position = id - VARIABLE_ID_BASE;
    if (position < g_InstanceNames.count && g_InstanceNames.names[position])
        return g_InstanceNames.names[position];
    // An id mapped through Variable_MapName alone has no table entry, so the map is searched by
    // value, a walk over its whole capacity.
    const auto* map = NameMap();
    for (int32_t i = map->capacity - 1; i >= 0; --i) {
        const auto& entry = map->entries[i];
        if (entry.hash > 0 && entry.value == id)
            return entry.key;
    }
    return "<unknown variable>";
}

int32_t Variable_FindIdForDebugger(const char* name, int32_t scopeKind)
{
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0)
        return builtin;
    // For other scope kinds a name that is not builtin gives -1, even when it is mapped.
    if (scopeKind == 0 || scopeKind == 1 || scopeKind == 2 || scopeKind == 4)
        return MapFind(name);
    return -1;
}

void Variable_FreeNameTables() { }
