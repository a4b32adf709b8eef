/*
 * Runs the collision pass in two stages: instances on the check list query the tree and
 * overlapping pairs are recorded, then each recorded pair is tested properly and gets its events.
 * Keeping the stages apart means that event code does not run in the middle of a tree search. A
 * stamp holding the pass number keeps two querying instances from recording the same pair twice.
 * When managed instances are kept out of the tree, a further stage walks them object by object
 * with the same event routine.
 */
#include "Files/Collision/Collision_Events.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Files/Collision/CollisionTree.h"
#include "Files/Collision/Collision_Sprite.h"
#include "Files/Collision/RTree.h"
#include "Files/Debug/Profiler.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Event_Lists.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceLink.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Object/Object.h"
#include "Platform/MemoryManager.h"

namespace {

struct CollisionPair {
    CInstance* first;
    CInstance* second;
};

// Grows to twice the larger of its capacity and 32; never shrinks.
struct PairArray {
    CollisionPair* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

PairArray g_Pairs;
// Goes up after the queries of a pass, so the stamps they left no longer match in the next one.
int32_t g_PassNumber = 0;
// Precise instances with animated masks query again in the next pass.
InstanceLink g_Requery = {&g_Requery, &g_Requery, nullptr};

void AppendPair(CInstance* first, CInstance* second)
{
    if (g_Pairs.count == g_Pairs.capacity) {
        // An empty array starts at 64 entries, then grows to 128, 256 and so on.
        g_Pairs.capacity = 2 * std::max(g_Pairs.capacity, 32);
        g_Pairs.items = static_cast<CollisionPair*>(
            LX_REALLOC(g_Pairs.items, sizeof(CollisionPair) * uint64_t(g_Pairs.capacity)));
    }
    g_Pairs.items[g_Pairs.count++] = {first, second};
}

bool HasCollisionEvent(const CInstance* self, const CInstance* other)
{
    return self->object && self->object->FindEvent(EVENT_COLLISION, other->objectIndex);
}

bool CollectPair(CInstance* other, void* context)
{
    auto* self = static_cast<CInstance*>(context);
    // A stamped instance has already queried in this pass and recorded its pairs. If A queries
    // first and records A with B, B's later query skips A.
    if (other == self || other->collisionStamp == g_PassNumber)
        return true;
    // An event on either side is enough, since both directions are run for a recorded pair.
    if (HasCollisionEvent(self, other) || HasCollisionEvent(other, self))
        AppendPair(self, other);
    return true;
}

// With more than one mask frame the shape can change while the instance stays put, so a movement
// check alone would miss new contacts.
bool HasAnimatedPreciseMask(const CInstance* instance)
{
    if (!(instance->instanceFlags & INSTANCE_FLAG_PRECISE))
        return false;
    CollisionMaskSprite sprite;
    return CollisionSprite_OfInstance(instance, &sprite) && sprite.frames > 1;
}

void QueryFrom(CInstance* self)
{
    const float min[2] = {std::min(self->bboxLeft, self->bboxRight), std::min(self->bboxTop, self->bboxBottom)};
    const float max[2] = {std::max(self->bboxLeft, self->bboxRight), std::max(self->bboxTop, self->bboxBottom)};
    // The tree is used without a test because QueryTree returns early when there is none.
    CollisionTree_Find()->Search(min, max, CollectPair, self);
}

bool EitherSolid(const CInstance* a, const CInstance* b)
{
    return ((a->instanceFlags | b->instanceFlags) & INSTANCE_FLAG_SOLID) != 0;
}

// Puts the instance back to where it was before the step, and its path position too, so that the
// two stay matched.
void MoveBack(CInstance* instance)
{
    instance->SetPosition(instance->xprevious, instance->yprevious);
    if (instance->pathState)
        instance->SetPathPosition(instance->pathState->pathPositionPrevious);
}

// From the solid step on: both events, and solid instances kept apart.
void RunCollisionEvents(CInstance* s, CInstance* t, bool refreshBoxes)
{
    // With a solid on either side both go back first, so the events see the positions from before
    // the overlap.
    if (EitherSolid(s, t)) {
        MoveBack(s);
        MoveBack(t);
    }
    PerformOwnEvent(s, t, EVENT_COLLISION, t->objectIndex);
    PerformOwnEvent(t, s, EVENT_COLLISION, s->objectIndex);
    // Asked again because the events may have changed the solid flag.
    if (!EitherSolid(s, t))
        return;
    // The step's motion is repeated from the restored positions with whatever path and speed the
    // events left. If the two still overlap, both are moved back once more.
    Instance_AdvancePath(s);
    Instance_AdvancePath(t);
    Instance_MoveBySpeed(s);
    Instance_MoveBySpeed(t);
    if (Collision_Instance(s, t, refreshBoxes)) {
        MoveBack(s);
        MoveBack(t);
    }
}

void HandleCollision_Pair(CInstance* s, CInstance* t)
{
    if (!Collision_Instance(s, t, false))
        return;
    // The pair was recorded earlier, and the events of a previous pair may have deactivated one of
    // the two since then.
    if ((s->instanceFlags | t->instanceFlags) & INSTANCE_FLAG_DEACTIVATED)
        return;
    // The second instance will query in the next pass even if it does not move, so a lasting
    // contact is found again.
    CollisionTree_AddToCheckList(t);
    RunCollisionEvents(s, t, false);
}

std::vector<CInstance*> OwnInstances(const CObject* object)
{
    std::vector<CInstance*> instances;
    for (const ObjectInstanceNode* node = object->ownInstances.head; node; node = node->next)
        instances.push_back(node->instance);
    return instances;
}

// Managed instances are out of the tree: every pair of objects with a
// collision event, one of them managed, is tested instance by instance. The
// lists are copied first, as the events may change them; an object's
// instances meet each other once.
void WalkManagedPair(int32_t first, int32_t second)
{
    const CObject* a = Object_Find(first);
    const CObject* b = Object_Find(second);
    if (!a || !b || !((a->flags | b->flags) & OBJECT_MANAGED))
        return;
    const std::vector<CInstance*> fs = OwnInstances(a);
    const std::vector<CInstance*> hs = OwnInstances(b);
    for (size_t i = 0; i < fs.size(); ++i) {
        // Within one object the inner loop starts after i: three instances give the pairs 0-1, 0-2
        // and 1-2, with no instance meeting itself.
        for (size_t j = a == b ? i + 1 : 0; j < hs.size(); ++j) {
            CInstance* f = fs[i];
            CInstance* h = hs[j];
            // Tested for each pair, since an earlier event may have ended an instance that is
            // still in the copied lists.
            if (f->IsLive() && h->IsLive() && Collision_Instance(f, h, true))
                RunCollisionEvents(f, h, true);
        }
    }
}

void QueryTree()
{
    if (!CollisionTree_Find())
        return;
    // The sweep comes first so that the queries search current boxes; it can also drop instances
    // that are no longer live from the dirty list.
    CollisionTree_UpdateDirty();
    while (CInstance* self = CollisionTree_CheckListFront()) {
        CollisionTree_CheckListUnlink(self);
        if (!self->IsLive())
            continue;
        QueryFrom(self);
        // The waiting list uses the same link as the check list, so the instance must be off that
        // list by now. Putting it straight back there would keep this loop from ending.
        if (HasAnimatedPreciseMask(self))
            InstanceLink_PushFront(&g_Requery, &self->checkLink);
        self->collisionStamp = g_PassNumber;
    }
    ++g_PassNumber;
    while (!InstanceLink_IsEmpty(&g_Requery)) {
        CInstance* instance = g_Requery.next->owner;
        InstanceLink_Unlink(&instance->checkLink);
        CollisionTree_AddToCheckList(instance);
    }
    const int32_t count = g_Pairs.count;
    // The queries are over by now, so the pair array does not grow here; instances the events put
    // on the check list wait for the next pass.
    for (int32_t i = 0; i < count; ++i)
        HandleCollision_Pair(g_Pairs.items[i].first, g_Pairs.items[i].second);
}

}  // namespace

void HandleCollision()
{
    ProfilerScope section(PROFILE_HANDLE_COLLISION);
    g_Pairs.count = 0;
    InstanceLink_Clear(&g_Requery);
    QueryTree();
    // When managed instances are allowed in the tree, the queries above have covered them and a
    // walk would run their events twice.
    if (!(CollisionTree_ExclusionMask & INSTANCE_FLAG_MANAGED))
        return;
    // The events may rebuild the pair set.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    Event_ForEachCollisionPair(
        [](int32_t first, int32_t second, void* context) {
            static_cast<std::vector<std::pair<int32_t, int32_t>>*>(context)->emplace_back(first, second);
        },
        &pairs);
    for (const auto& [first, second] : pairs)
        WalkManagedPair(first, second);
}
