// Nested structures: a map or list value marked as the index of another map
// or list names it, and clearing or destroying the holder that owns it
// destroys it too.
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

// Ownership: a marked value names a map or list by its index, and its holder
// owns that structure while the structure's owner is the holder's serial. A
// mark set on purpose (ds_map_add_map, ds_list_mark_as_list, the readers of
// JSON) gives the holder the structure; a copy of a marked value leaves it
// with its owner. So a copy, cleared or destroyed, leaves the structures its
// source owns alone, while a holder that gets its own values back from a copy
// of itself (an undo) owns its structures again. A structure has one owner,
// and a mark naming a slot that a newer structure took owns nothing.

// When the value is marked and names a live map (the map mark tested first)
// or list that the holder owns, empties that table slot and queues the
// structure for destruction.
void DsNested_Release(const RValue* value, uint64_t holder);

// When the value is marked and names a live map or list, makes the holder its owner.
void DsNested_Adopt(const RValue* value, uint64_t holder);
