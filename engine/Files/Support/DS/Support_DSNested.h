// Nested structures: a map or list value marked as the index of another map
// or list owns it, and clearing or destroying the holder destroys it too.
// The destroys run one after another from a work list, after the clear that
// found them, so that marks forming cycles or deep chains never free a
// structure twice, read one after it was freed, or recurse without bound.
#pragma once

#include "Files/Code/Value/RValue.h"
#include "Files/Support/DS/Support_DS.h"

// Held by every map and list clear. The structure being cleared survives
// marks that lead back to it; the outermost scope destroys what was found.
class DsNestedScope {
public:
    explicit DsNestedScope(const void* clearing);
    ~DsNestedScope();
    DsNestedScope(const DsNestedScope&) = delete;
    DsNestedScope& operator=(const DsNestedScope&) = delete;
};

// When the value is marked as owning and names a live map (the map mark tested first)
// or list, empties that table slot and queues the structure for destruction.
void DsNested_Release(const RValue* value);

// A copied value keeps its marks, so that it still reads as a nested map or
// list, but only names the structure its source owns: destroying the copy
// must not destroy it.
inline void DsNested_Borrow(RValue* value)
{
    if (value->kind & (DS_MARK_MAP | DS_MARK_LIST))
        value->kind |= DS_MARK_NAMED;
}
