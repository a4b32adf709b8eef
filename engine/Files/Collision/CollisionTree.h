// The instance collision tree. Instances tell it when they join a room,
// move, reshape or leave; until the tree is built these calls do nothing.
#pragma once

class CInstance;

// Set when every object's instances are kept in the tree, not only those
// of objects with collision events.
extern bool CollisionTree_AllObjects;

// The instance's box changed: it goes to the head of the dirty list.
void CollisionTree_MarkDirty(CInstance* instance);
void CollisionTree_AddInstance(CInstance* instance);
void CollisionTree_RemoveInstance(CInstance* instance);
// The box was recomputed; the old box is where the tree holds it now.
void CollisionTree_Update(CInstance* instance, float oldLeft, float oldTop, float oldRight, float oldBottom);
// Drops the tree (a purge of many instances) and builds it again from the room.
void CollisionTree_Delete();
void CollisionTree_Rebuild();
