// The index of a room's active list: a tree over the list's order (a treap)
// whose every node knows the least sorted depth beneath it. An insertion by
// depth takes the place the walk from the tail would give it, the last
// instance whose sorted depth is not above its depth, without the walk.
#pragma once

#include <cstdint>

class CInstance;

// An instance's node in the index of the active list that holds it; all
// null when no list holds it.
struct DepthIndexNode {
    CInstance* parent = nullptr;
    CInstance* left = nullptr;
    CInstance* right = nullptr;
    // The least sorted depth of the subtree, a NaN counted as minus infinity:
    // the walk stops at a NaN whatever the depth it places.
    float lowest = 0.0f;
    uint32_t priority = 0;
};

struct DepthIndex {
    CInstance* root = nullptr;
};

// Where the walk from the tail puts an instance of this depth: after the
// instance returned, or at the front for null.
CInstance* DepthIndex_FindPlace(const DepthIndex& index, CInstance* tail, float depth);
// Enters the instance into the index right after `after` (null: first),
// where the list has just linked it; its sorted depth is set.
void DepthIndex_InsertAfter(DepthIndex* index, CInstance* after, CInstance* instance);
void DepthIndex_Remove(DepthIndex* index, CInstance* instance);
// After the sorted depth of an instance was written in place; nothing for
// an instance that no index holds.
void DepthIndex_Refresh(CInstance* instance);
