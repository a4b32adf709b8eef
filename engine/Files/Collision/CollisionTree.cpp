/*
 * Keeps a spatial tree of instance boxes in step with the room, doing the work when it is needed.
 * Changed instances wait on the dirty list until a sweep recomputes their boxes, and an update
 * takes an entry out under its old box and puts it back under the new one. A second list holds the
 * instances whose objects have collision events and which are due to query.
 * INSTANCE_FLAG_IN_COLLISION_TREE records membership and decides whether a removal or an on-demand
 * insertion takes place. Queries for an object not yet kept in the tree add its instances first,
 * or are told to walk a list instead.
 */
#include "Files/Collision/CollisionTree.h"

#include <algorithm>
#include <cmath>

#include "Files/Collision/RTree.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceLink.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Object/Instance_Resources.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Lumbrix/FrameState.h"

bool CollisionTree_AllObjects = false;
// The in-tree flag is part of the mask so that on-demand filling does not insert an instance a
// second time.
uint32_t CollisionTree_ExclusionMask = INSTANCE_FLAGS_NOT_LIVE | INSTANCE_FLAG_IN_COLLISION_TREE;

namespace {

constexpr int32_t kNodesPerBlock = 1024;
// Either flag means that an object's instances are already kept in the tree: the first for
// collision events, the second after a query asked for them.
constexpr uint32_t kTreeObjectFlags = OBJECT_COLLISIONS | OBJECT_IN_COLLISION_TREE;

RTree* g_Tree = nullptr;
// Both heads are circular and point to themselves when empty. A head has no owner, so the lists
// are tested for emptiness before the owner of the next link is used.
InstanceLink g_DirtyList = {&g_DirtyList, &g_DirtyList, nullptr};
InstanceLink g_CheckList = {&g_CheckList, &g_CheckList, nullptr};

CInstance* OwnerOf(InstanceLink* link)
{
    return link->owner;
}

// The edges may come in reversed, and the tree needs minimum before maximum: left 40 and right 10
// become minX 10 and maxX 40.
RTreeRect OrderedBox(float left, float top, float right, float bottom)
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

RTreeRect CurrentBox(const CInstance* instance)
{
    return OrderedBox(instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom);
}

// A box with a NaN or an infinity has no place in the tree (its areas are
// not numbers): the instance stays out and meets nothing until its box is
// finite again and the next refresh puts it in.
bool FiniteBox(const RTreeRect& box)
{
    return std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) && std::isfinite(box.maxY);
}

// Does not look for an existing entry, so the caller must have removed the instance or know that
// it is out. The flag is set or cleared to match what really happened.
void InsertWithBox(CInstance* instance)
{
    const RTreeRect box = CurrentBox(instance);
    if (!FiniteBox(box)) {
        instance->instanceFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
        return;
    }
    const float min[2] = {box.minX, box.minY};
    const float max[2] = {box.maxX, box.maxY};
    CollisionTree_Get()->Insert(min, max, instance);
    instance->instanceFlags |= INSTANCE_FLAG_IN_COLLISION_TREE;
}

// An entry that is not under the given box is searched in the whole tree.
void RemoveFromTree(CInstance* instance, const RTreeRect& box)
{
    // Remove gives true when it did not find the entry. The box is thus a hint that keeps the
    // search short, and the tree's full cover is the fallback for a stale one. The tree must exist
    // here.
    if (g_Tree->Remove(box, instance))
        g_Tree->Remove(g_Tree->Cover(), instance);
}

bool TakesPart(const CInstance* instance)
{
    const CObject* object = instance->object;
    if (!object || !(object->flags & OBJECT_COLLISION_ENABLED))
        return false;
    if (!CollisionTree_AllObjects && !(object->flags & kTreeObjectFlags) &&
        !(instance->instanceFlags & INSTANCE_FLAG_SOLID))
        return false;
    // Tests the managed bit alone. The whole mask also contains the in-tree flag and would turn
    // away the very instances that are being moved.
    return !(instance->instanceFlags & INSTANCE_FLAG_MANAGED & CollisionTree_ExclusionMask);
}

// A query's on-demand filling: into the tree with its current box.
void PutIntoTree(CInstance* instance, bool needsMaskSprite)
{
    if (instance->instanceFlags & CollisionTree_ExclusionMask)
        return;
    if (needsMaskSprite) {
        // A mask sprite of 0 or more takes the place of the drawn sprite, and an instance whose
        // sprite gives a negative frame count is left out.
        const int32_t sprite = instance->maskIndex >= 0 ? instance->maskIndex : instance->spriteIndex;
        if (InstanceSprite_FrameCount(sprite) < 0)
            return;
    }
    // A stale box must be recomputed before the insertion, or the entry would stand in the wrong
    // place.
    if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(instance, false);
    InsertWithBox(instance);
}

template <typename Visit>
void ForEachObject(Visit visit)
{
    if (!g_ObjectMap)
        return;
    // The mask is one less than the number of buckets, so it is itself the last index.
    for (int32_t b = 0; b <= g_ObjectMap->mask; ++b) {
        for (auto* node = g_ObjectMap->buckets[b].first; node; node = node->next)
            visit(node->value);
    }
}

}  // namespace

RTree* CollisionTree_Get()
{
    if (!g_Tree)
        g_Tree = new RTree(kNodesPerBlock);
    return g_Tree;
}

RTree* CollisionTree_Find()
{
    return g_Tree;
}

// Instances keep their in-tree flag when the tree goes; CollisionTree_Rebuild clears it for those
// of the current room.
void CollisionTree_Delete()
{
    delete g_Tree;
    g_Tree = nullptr;
}

// The next need makes the new, empty tree.
void CollisionTree_Reset()
{
    CollisionTree_Delete();
    InstanceLink_Clear(&g_DirtyList);
    InstanceLink_Clear(&g_CheckList);
}

void CollisionTree_AddInstance(CInstance* instance)
{
    // The tree is made here even if this instance never enters it, because the collision pass
    // returns at once when there is no tree.
    CollisionTree_Get();
    Compute_BoundingBox(instance, true);
    CollisionTree_AddToCheckList(instance);
}

void CollisionTree_MarkDirty(CInstance* instance)
{
    const CObject* object = instance->object;
    if (!object)
        return;
    // Instances of objects not kept in the tree are ignored unless they are solid; on-demand
    // filling recomputes their boxes when a query needs them.
    if (!(object->flags & kTreeObjectFlags) && !(instance->instanceFlags & INSTANCE_FLAG_SOLID))
        return;
    InstanceLink_PushFront(&g_DirtyList, &instance->dirtyLink);
    CollisionTree_AddToCheckList(instance);
}

void CollisionTree_AddToCheckList(CInstance* instance)
{
    // Needs collision events on the object itself. Objects added on demand can be found by queries
    // but do not start one in the collision pass.
    if (instance->object && (instance->object->flags & OBJECT_COLLISIONS))
        InstanceLink_PushFront(&g_CheckList, &instance->checkLink);
}

void CollisionTree_RemoveInstance(CInstance* instance)
{
    if (g_Tree && (instance->instanceFlags & INSTANCE_FLAG_IN_COLLISION_TREE)) {
        RemoveFromTree(instance, CurrentBox(instance));
        instance->instanceFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
    }
    // The links are stored inside the instance, so one left in a list would lead into an instance
    // that may no longer exist.
    if (InstanceLink_IsLinked(&instance->dirtyLink))
        InstanceLink_Unlink(&instance->dirtyLink);
    if (InstanceLink_IsLinked(&instance->checkLink))
        InstanceLink_Unlink(&instance->checkLink);
}

// Does nothing for an instance that is neither in the tree nor live. One that is in the tree is
// removed under its old edges first, since a second insertion alone would leave two entries.
void CollisionTree_Update(CInstance* instance, float oldLeft, float oldTop, float oldRight, float oldBottom)
{
    const bool inTree = instance->instanceFlags & INSTANCE_FLAG_IN_COLLISION_TREE;
    if (!inTree && !instance->IsLive())
        return;
    if (!TakesPart(instance))
        return;
    CollisionTree_Get();
    if (inTree)
        RemoveFromTree(instance, OrderedBox(oldLeft, oldTop, oldRight, oldBottom));
    InsertWithBox(instance);
}

void CollisionTree_UpdateDirty()
{
    while (!InstanceLink_IsEmpty(&g_DirtyList)) {
        CInstance* instance = OwnerOf(g_DirtyList.next);
        // Unlinked before any work, so the sweep moves forward and instances that are no longer
        // live simply drop off the list.
        InstanceLink_Unlink(&instance->dirtyLink);
        if (!instance->IsLive())
            continue;
        if (!instance->GetSkeleton()) {
            Compute_BoundingBox(instance, true);
            continue;
        }
        // The skeleton's posed box, which the box computation does not know.
        const float left = instance->bboxLeft, top = instance->bboxTop;
        const float right = instance->bboxRight, bottom = instance->bboxBottom;
        // The ordinary box is the fallback when the skeleton gives none. The old edges were saved
        // above because either call may overwrite them, and the tree still holds the entry there.
        if (!Instance_UpdateSkeletonBox(instance))
            Compute_BoundingBox(instance, true);
        CollisionTree_Update(instance, left, top, right, bottom);
    }
}

void CollisionTree_Rebuild(bool resetObjects)
{
    CollisionTree_Delete();
    if (resetObjects)
        ForEachObject([](CObject* object) { object->flags &= ~OBJECT_IN_COLLISION_TREE; });
    // Without a room the tree stays deleted, though the object flags above have been reset.
    if (!Room_Current)
        return;
    CollisionTree_Get();
    for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance) {
        // The flag spoke of the deleted tree. It has to go before the exclusion test below, which
        // would otherwise skip the instances that had been in the tree.
        instance->instanceFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
        instance->instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
        const CObject* object = instance->object;
        if (!object)
            continue;
        if ((object->flags & kTreeObjectFlags) || (instance->instanceFlags & INSTANCE_FLAG_SOLID)) {
            InstanceLink_PushFront(&g_DirtyList, &instance->dirtyLink);
            CollisionTree_AddToCheckList(instance);
        }
        if (!(instance->instanceFlags & CollisionTree_ExclusionMask) && (object->flags & OBJECT_COLLISION_ENABLED))
            Compute_BoundingBox(instance, true);
    }
    // Inactive instances lose the flag as well but are not put on the lists or given a new box.
    for (CInstance* instance = Room_Current->inactiveHead; instance; instance = instance->nextInstance)
        instance->instanceFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
}

// The mask changes before the rebuild, which reads it. While the managed bit is set,
// HandleCollision tests managed objects by walking their instances.
void CollisionTree_ExcludeManaged()
{
    CollisionTree_ExclusionMask |= INSTANCE_FLAG_MANAGED;
    CollisionTree_Rebuild(true);
}

void CollisionTree_IncludeManaged()
{
    CollisionTree_ExclusionMask &= ~INSTANCE_FLAG_MANAGED;
    CollisionTree_Rebuild(true);
}

int32_t CollisionTree_PrepareObject(int32_t target, CObject** object)
{
    *object = target >= 0 ? Object_Find(target) : nullptr;
    // Targets above 99999, and managed objects during rollback, are left to the caller to walk, so
    // the tree is not filled for them.
    if (target > 99999 || (Run_IsRollbackActive() && *object && ((*object)->flags & OBJECT_MANAGED)))
        return COLLISION_PREPARE_WALK;
    if (target == -3) {
        if (CollisionTree_AllObjects)
            return COLLISION_PREPARE_TREE;
        // Set once, so later queries for all objects skip the filling. Objects with a tree flag
        // are passed over since theirs are already kept there; own lists suffice because the loop
        // visits each object in the map.
        CollisionTree_AllObjects = true;
        ForEachObject([](CObject* each) {
            if (each->flags & kTreeObjectFlags)
                return;
            each->flags |= OBJECT_IN_COLLISION_TREE;
            for (ObjectInstanceNode* node = each->ownInstances.head; node; node = node->next)
                PutIntoTree(node->instance, true);
        });
        return COLLISION_PREPARE_TREE;
    }
    CObject* found = *object;
    if (!found || found->allInstances.count == 0)
        return COLLISION_PREPARE_NOTHING;
    // With fewer instances than the tree has levels a walk is chosen: at root level 3, two
    // instances are walked and three go on to the tree. Without a tree the limit is 0 and this
    // test does not apply.
    if (found->allInstances.count < (g_Tree ? g_Tree->RootLevel() : 0))
        return COLLISION_PREPARE_WALK;
    if ((found->flags & kTreeObjectFlags) || CollisionTree_AllObjects)
        return COLLISION_PREPARE_TREE;
    found->UseCollisionTree();
    for (ObjectInstanceNode* node = found->allInstances.head; node; node = node->next)
        PutIntoTree(node->instance, false);
    return COLLISION_PREPARE_TREE;
}

// Leaves the instance on the list, so a loop over the list has to unlink it to get to the next
// one.
CInstance* CollisionTree_CheckListFront()
{
    return InstanceLink_IsEmpty(&g_CheckList) ? nullptr : OwnerOf(g_CheckList.next);
}

void CollisionTree_CheckListUnlink(CInstance* instance)
{
    if (InstanceLink_IsLinked(&instance->checkLink))
        InstanceLink_Unlink(&instance->checkLink);
}

bool CollisionTree_OnCheckList(const CInstance* instance)
{
    return InstanceLink_IsLinked(&instance->checkLink);
}
