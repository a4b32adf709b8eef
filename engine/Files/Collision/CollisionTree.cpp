#include "Files/Collision/CollisionTree.h"

bool CollisionTree_AllObjects = false;

void CollisionTree_MarkDirty(CInstance*) {}

void CollisionTree_AddInstance(CInstance*) {}

void CollisionTree_RemoveInstance(CInstance*) {}

void CollisionTree_Update(CInstance*, float, float, float, float) {}

void CollisionTree_Delete() {}

void CollisionTree_Rebuild() {}
