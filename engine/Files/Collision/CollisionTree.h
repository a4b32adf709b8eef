// The instance collision tree: the boxes of the running room's instances
// that can take part in collisions, kept lazily. Setters put an instance on
// the dirty list; queries and the collision pass sweep it first. The check
// list holds the instances that start a query in the next collision pass.
#pragma once

#include <cstdint>

class CInstance;
class CObject;
class RTree;

// Set when every object's instances are kept in the tree, not only those
// of objects with collision events.
extern bool CollisionTree_AllObjects;
// Instances whose flags meet this mask are left out of rebuilds and of the
// on-demand filling by queries.
extern uint32_t CollisionTree_ExclusionMask;

// The tree, made when missing.
RTree* CollisionTree_Get();
// The tree when it exists, else null.
RTree* CollisionTree_Find();

// Deletes the tree, makes a new empty one and empties both lists.
void CollisionTree_Reset();
// Drops the tree without touching the lists (a purge of many instances,
// which rebuilds it afterwards).
void CollisionTree_Delete();
// A new instance: its box, and the check list when its object has collision events.
void CollisionTree_AddInstance(CInstance* instance);
// The instance's box changed: it goes to the head of the dirty list.
void CollisionTree_MarkDirty(CInstance* instance);
void CollisionTree_AddToCheckList(CInstance* instance);
// Out of the tree and off both lists.
void CollisionTree_RemoveInstance(CInstance* instance);
// The box was recomputed; the old box is where the tree holds it now.
void CollisionTree_Update(CInstance* instance, float oldLeft, float oldTop, float oldRight, float oldBottom);
// Refreshes every instance on the dirty list and empties it.
void CollisionTree_UpdateDirty();
// Builds the tree anew from the current room; resetObjects also forgets
// which objects were kept in the tree on demand.
void CollisionTree_Rebuild(bool resetObjects);
// Rollback sessions keep managed instances out of the tree.
void CollisionTree_ExcludeManaged();
void CollisionTree_IncludeManaged();

// How a query reaches a target's instances: -1 nothing to test, 1 through
// the tree (the target's instances are put in first), 2 by walking a list.
constexpr int32_t COLLISION_PREPARE_NOTHING = -1;
constexpr int32_t COLLISION_PREPARE_TREE = 1;
constexpr int32_t COLLISION_PREPARE_WALK = 2;
int32_t CollisionTree_PrepareObject(int32_t target, CObject** object);

// The check list, for the collision pass: the front instance or null, and
// taking one off it.
CInstance* CollisionTree_CheckListFront();
void CollisionTree_CheckListUnlink(CInstance* instance);
bool CollisionTree_OnCheckList(const CInstance* instance);
