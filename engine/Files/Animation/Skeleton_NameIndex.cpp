/*
 * Finds numbers by name through a hash map held in memory-manager storage, so the map is
 * constructed in place and its destructor is run by hand before the memory is freed.
 */
#include "Files/Animation/Skeleton_NameIndex.h"

#include <new>

#include "Files/Animation/Skeleton_Memory.h"
#include "Platform/Hash.h"

struct NameIndex {
    CHashMap<const char*, int32_t> names;
};

NameIndex* NameIndex_Create()
{
    void* memory = LX_ALLOC(sizeof(NameIndex), true);
    return memory ? new (memory) NameIndex() : nullptr;
}

bool NameIndex_Add(NameIndex* index, const char* name, int32_t value)
{
    return index->names.Insert(name, value);
}

int32_t NameIndex_Find(const NameIndex* index, const char* name)
{
    if (!index || !name)
        return -1;
    const auto* entry = index->names.Find(name);
    return entry ? entry->value : -1;
}

void NameIndex_Dispose(NameIndex* index)
{
    if (!index)
        return;
    index->names.~CHashMap();
    MemoryManager_Free(index);
}
