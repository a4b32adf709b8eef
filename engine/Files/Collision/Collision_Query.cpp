/*
 * Answers collision, position and place queries by running a shape test over the candidates of a
 * target. Candidates come from a walk over instance lists or from a search in the collision tree;
 * where both are possible, CollisionTree_PrepareObject chooses. Hits then decides whether a hit
 * ends the query or goes into the list. The place queries move self to the asked position, test
 * there and move it back before returning, so self's position is shared state during the test. A
 * tree search needs CollisionTree_UpdateDirty first, and visitors of the two sources signal a stop
 * with opposite return values.
 */
#include "Files/Collision/Collision_Query.h"

#include <algorithm>
#include <cmath>

#include "Files/Collision/CollisionTree.h"
#include "Files/Collision/RTree.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Lumbrix/FrameState.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

const char kNotAnInstance[] = "current self is not an instance";

// Gathers hits: the first ends the search without a list, else each is appended.
struct Hits {
    // Not owned; null selects the mode where the first hit ends the search.
    CDS_List* list;
    CInstance* first = nullptr;

    // True when the search should stop.
    bool Take(CInstance* instance)
    {
        if (!list) {
            first = instance;
            return true;
        }
        // Returning false afterwards keeps the search going, so with a list every candidate is
        // visited and first stays null.
        Collision_AppendInstance(list, instance);
        return false;
    }
};

// The exact index is compared first, so the ancestor check runs only for instances of another
// object.
bool IsOfObject(const CInstance* instance, int32_t objectIndex)
{
    return instance->objectIndex == objectIndex || Object_HasAncestor(instance->object, objectIndex);
}

// A tree candidate against the target; other negative targets are odd.
bool MatchesTarget(const CInstance* instance, int32_t target, const char* oddMessage)
{
    if (target == TARGET_ALL)
        return true;
    // Ids and object indices share one number range split at TARGET_FIRST_ID: 100005 is compared
    // with the instance's id, while 7 goes on to the object test.
    if (target >= TARGET_FIRST_ID)
        return instance->id == target;
    // An odd target is only reported; the object test below still decides the match.
    if (target < 0)
        g_pErrorConsole->Output("%s", oddMessage);
    return IsOfObject(instance, target);
}

// Visits the live candidates of a target until the visit says stop; an id
// equal to skipId finds nothing.
template <typename Visit>
void WalkTarget(int32_t target, const CInstance* skipId, Visit visit)
{
    if (!Room_Current)
        return;
    if (target == TARGET_ALL) {
        for (CInstance* instance = Room_Current->activeHead; instance;) {
            // The successor is read before the visit, so the step does not depend on what the
            // visit does to this instance's link.
            CInstance* next = instance->nextInstance;
            if (instance->IsLive() && visit(instance))
                return;
            instance = next;
        }
        return;
    }
    if (target >= TARGET_FIRST_ID) {
        if (skipId && skipId->id == target)
            return;
        CInstance* instance = Instance_FindById(target);
        if (instance && instance->IsLive())
            visit(instance);
        return;
    }
    const CObject* object = Object_Find(target);
    if (!object)
        return;
    // No ancestor check is made here: the walk relies on allInstances holding the instances of
    // descendants too.
    for (ObjectInstanceNode* node = object->allInstances.head; node;) {
        ObjectInstanceNode* next = node->next;
        if (node->instance->IsLive() && visit(node->instance))
            return;
        node = next;
    }
}

// Runs the test on the live candidates of the target and hands those that pass to Hits. The
// visitor returns true to stop, which happens only when Take keeps a first hit. self may be null
// and serves only the notme exclusion.
template <typename Test>
CInstance* WalkQuery(CInstance* self, int32_t target, bool notme, CDS_List* list, Test test)
{
    Hits hits{list};
    WalkTarget(target, notme ? self : nullptr, [&](CInstance* candidate) {
        // Self can still turn up through an object index or TARGET_ALL, which the id check in
        // WalkTarget does not cover.
        if (notme && candidate == self)
            return false;
        return test(candidate) && hits.Take(candidate);
    });
    return hits.first;
}

// Lets a plain function pointer call a capturing lambda: the context is the address of the lambda
// itself, which therefore has to stay alive until the search returns.
template <typename F>
bool Trampoline(CInstance* instance, void* context)
{
    return (*static_cast<F*>(context))(instance);
}

// The corners must come ordered, since nothing here swaps them. The visitor returns true to go on
// and false to stop, the reverse of a WalkTarget visitor.
template <typename F>
void SearchTree(float minX, float minY, float maxX, float maxY, F visit)
{
    const float min[2] = {minX, minY}, max[2] = {maxX, maxY};
    CollisionTree_Get()->Search(min, max, &Trampoline<F>, &visit);
}

bool IsTreeCandidate(const CInstance* instance)
{
    return instance->objectKind == OBJECT_KIND_INSTANCE && instance->IsLive();
}

// A tree query with the shape test; returns the first hit or null.
template <typename Search, typename Test>
CInstance* TreeQuery(CInstance* self, int32_t target, bool notme, CDS_List* list, Search search, Test test)
{
    Hits hits{list};
    // Changed instances are brought into the tree before the search, which would otherwise go by
    // their outdated boxes.
    CollisionTree_UpdateDirty();
    search([&](CInstance* candidate) {
        if (!IsTreeCandidate(candidate) || !MatchesTarget(candidate, target, "not sure if this should happen\n"))
            return true;
        if (notme && candidate == self)
            return true;
        // The negation turns "stop at this hit" into the tree's "go on". A first hit without a
        // list gives false and ends the search; a failed test or an appended hit gives true.
        return !(test(candidate) && hits.Take(candidate));
    });
    return hits.first;
}

// What a tree-based place query changes on self. Of the flags only the dirty bit is kept, so
// restoring leaves the other flags as they are by then.
struct SavedPlace {
    float x, y;
    float left, top, right, bottom;
    uint32_t dirty;
};

SavedPlace Remember(const CInstance* self)
{
    return {self->x,
            self->y,
            self->bboxLeft,
            self->bboxTop,
            self->bboxRight,
            self->bboxBottom,
            self->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY};
}

// The position goes first and the box and dirty bit after it, so the saved values have the last
// word over anything SetPosition does to them.
void PutBack(CInstance* self, const SavedPlace& saved)
{
    self->SetPosition(saved.x, saved.y);
    self->bboxLeft = saved.left;
    self->bboxTop = saved.top;
    self->bboxRight = saved.right;
    self->bboxBottom = saved.bottom;
    self->instanceFlags = (self->instanceFlags & ~INSTANCE_FLAG_BBOX_DIRTY) | saved.dirty;
}

// Searches with self's stored box, so the box has to be computed for the tested position
// beforehand. The edges are ordered here because they may be stored reversed.
template <typename F>
void SearchBox(const CInstance* self, F visit)
{
    SearchTree(std::min(self->bboxLeft, self->bboxRight), std::min(self->bboxTop, self->bboxBottom),
               std::max(self->bboxLeft, self->bboxRight), std::max(self->bboxTop, self->bboxBottom), visit);
}

CInstance* SelfInstance(VXObjectBase* self)
{
    CInstance* instance = Instance_FromObject(self);
    if (!instance)
        Error_Print(kNotAnInstance);
    return instance;
}

}  // namespace

// The entry holds the raw pointer, not the instance id, so it is of use only while the instance
// exists. The list must not be null.
void Collision_AppendInstance(CDS_List* list, CInstance* instance)
{
    RValue value{};
    value.ptr = instance;
    value.kind = VALUE_PTR;
    list->Add(&value);
}

// Walks the instance lists, without asking for the tree. A self that is not an instance raises no
// error here; notme then has nothing to exclude.
CInstance* Command_CollisionPoint(VXObjectBase* self, float x, float y, int32_t target, bool precise, bool notme,
                                  CDS_List* list)
{
    return WalkQuery(Instance_FromObject(self), target, notme, list,
                     [&](CInstance* c) { return c->CollisionPoint(x, y, precise); });
}

CInstance* Command_CollisionEllipse(VXObjectBase* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notme, CDS_List* list)
{
    return WalkQuery(Instance_FromObject(self), target, notme, list,
                     [&](CInstance* c) { return c->CollisionEllipse(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionRectangle(VXObjectBase* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notme, CDS_List* list)
{
    CInstance* me = Instance_FromObject(self);
    if (!Room_Current)
        return nullptr;
    // Settles the "self by id" case before any preparation; me is null when the caller is not an
    // instance.
    if (notme && me && me->id == target)
        return nullptr;
    CObject* object;
    const int32_t how = CollisionTree_PrepareObject(target, &object);
    if (how == COLLISION_PREPARE_NOTHING)
        return nullptr;
    auto test = [&](CInstance* c) { return c->CollisionRectangle(x1, y1, x2, y2, precise); };
    if (how != COLLISION_PREPARE_TREE)
        return WalkQuery(me, target, notme, list, test);
    // The tree gets ordered corners while the shape test keeps the caller's order: (10, 0) to (4,
    // 6) searches the box (4, 0) to (10, 6).
    auto search = [&](auto visit) {
        SearchTree(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), visit);
    };
    return TreeQuery(me, target, notme, list, search, test);
}

CInstance* Command_CollisionLine(VXObjectBase* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notme, CDS_List* list)
{
    CInstance* me = Instance_FromObject(self);
    if (!Room_Current)
        return nullptr;
    CObject* object;
    const int32_t how = CollisionTree_PrepareObject(target, &object);
    if (how == COLLISION_PREPARE_NOTHING)
        return nullptr;
    auto test = [&](CInstance* c) { return c->CollisionLine(x1, y1, x2, y2, precise); };
    if (how != COLLISION_PREPARE_TREE)
        return WalkQuery(me, target, notme, list, test);
    // Stored as a start and an extent whose x part is never negative. From (10, 0) to (4, 6) the
    // ends are swapped, giving start (4, 6) and extent (6, -6); the y part may be negative.
    const RTreeSegment segment = x1 <= x2 ? RTreeSegment{x1, y1, x2 - x1, y2 - y1}
                                          : RTreeSegment{x2, y2, x1 - x2, y1 - y2};
    auto search = [&](auto visit) {
        using Visit = decltype(visit);
        int32_t count = 0;
        // This callback also receives a rectangle, so Trampoline does not fit and a captureless
        // lambda casts the context back to the visitor.
        CollisionTree_Get()->SearchSegment(
            segment, &count,
            [](CInstance* instance, const RTreeRect&, void* context) {
                return (*static_cast<Visit*>(context))(instance);
            },
            &visit);
    };
    return TreeQuery(me, target, notme, list, search, test);
}

CInstance* Command_InstancePosition(float x, float y, int32_t target, CDS_List* list)
{
    return WalkQuery(nullptr, target, false, list, [&](CInstance* c) { return c->CollisionPoint(x, y, true); });
}

bool Command_PositionMeeting(float x, float y, int32_t target)
{
    return Command_InstancePosition(x, y, target, nullptr) != nullptr;
}

// The tree search is driven by self's box, so that path moves and restores both position and box,
// while the walk path moves and restores the position alone. Self is excluded explicitly in the
// tree path.
CInstance* Command_InstancePlace(VXObjectBase* selfObject, float x, float y, int32_t target, CDS_List* list)
{
    CInstance* self = SelfInstance(selfObject);
    if (!self || !Room_Current)
        return nullptr;
    CObject* object;
    const int32_t how = CollisionTree_PrepareObject(target, &object);
    if (how == COLLISION_PREPARE_NOTHING)
        return nullptr;
    if (how == COLLISION_PREPARE_TREE) {
        CollisionTree_UpdateDirty();
        // A stale box would be saved below and later put back as if it were current, so it is
        // refreshed at the old position first.
        if (self->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
            Compute_BoundingBox(self, true);
        const SavedPlace saved = Remember(self);
        self->SetPosition(x, y);
        // SearchBox reads the box fields, so they have to follow the move before the search
        // starts.
        Compute_BoundingBox(self, false);
        Hits hits{list};
        SearchBox(self, [&](CInstance* candidate) {
            if (candidate == self || !IsTreeCandidate(candidate) ||
                !MatchesTarget(candidate, target, "Not sure if this should happen\n"))
                return true;
            return !(Collision_Instance(candidate, self, false) && hits.Take(candidate));
        });
        PutBack(self, saved);
        return hits.first;
    }
    const float oldX = self->x, oldY = self->y;
    self->SetPosition(x, y);
    CInstance* hit = WalkQuery(self, target, false, list,
                               [&](CInstance* c) { return Collision_Instance(c, self, true); });
    self->SetPosition(oldX, oldY);
    return hit;
}

bool Command_PlaceMeeting(VXObjectBase* self, float x, float y, int32_t target)
{
    return Command_InstancePlace(self, x, y, target, nullptr) != nullptr;
}

// Ends at the first touching candidate instead of collecting hits. A self that is not an instance,
// or the lack of a current room, counts as empty.
bool Command_PlaceEmpty(VXObjectBase* selfObject, float x, float y, int32_t target)
{
    CInstance* self = SelfInstance(selfObject);
    if (!self || !Room_Current)
        return true;
    CObject* object;
    const int32_t how = CollisionTree_PrepareObject(target, &object);
    const float oldX = self->x, oldY = self->y;
    bool empty = true;
    if (how == COLLISION_PREPARE_TREE) {
        CollisionTree_UpdateDirty();
        self->SetPosition(x, y);
        Compute_BoundingBox(self, true);
        SearchBox(self, [&](CInstance* candidate) {
            if (!IsTreeCandidate(candidate) || candidate->id == self->id ||
                !MatchesTarget(candidate, target, "not sure if this should happen\n"))
                return true;
            // The result doubles as the go-on signal: the first touching candidate sets it to
            // false and ends the search, so no later candidate can overwrite it.
            empty = !Collision_Instance(candidate, self, false);
            return empty;
        });
    } else {
        // COLLISION_PREPARE_NOTHING also lands here, unlike in the queries above that return at
        // once, and the walk gives the answer.
        self->SetPosition(x, y);
        empty = WalkQuery(self, target, false, nullptr,
                          [&](CInstance* c) { return Collision_Instance(c, self, true); }) == nullptr;
    }
    self->SetPosition(oldX, oldY);
    return empty;
}

// Considers solid instances of whatever object. While rollback is active it walks the room's
// active list and leaves the tree alone; otherwise it searches the tree with self's box at (x, y).
bool Command_PlaceFree(VXObjectBase* selfObject, float x, float y)
{
    CInstance* self = Instance_FromObject(selfObject);
    if (Run_IsRollbackActive() && self && Room_Current) {
        const float oldX = self->x, oldY = self->y;
        self->SetPosition(x, y);
        bool free = true;
        for (CInstance* c = Room_Current->activeHead; c && free; c = c->nextInstance)
            free = !((c->instanceFlags & INSTANCE_FLAG_SOLID) && Collision_Instance(c, self, true));
        self->SetPosition(oldX, oldY);
        return free;
    }
    // The lookup above is silent, so the error for a self that is not an instance is printed here.
    if (!SelfInstance(selfObject) || !Room_Current)
        return true;
    CollisionTree_UpdateDirty();
    const float oldX = self->x, oldY = self->y;
    self->SetPosition(x, y);
    Compute_BoundingBox(self, true);
    bool free = true;
    SearchBox(self, [&](CInstance* candidate) {
        if (!IsTreeCandidate(candidate) || candidate->id == self->id ||
            !(candidate->instanceFlags & INSTANCE_FLAG_SOLID))
            return true;
        free = !Collision_Instance(candidate, self, false);
        return free;
    });
    self->SetPosition(oldX, oldY);
    return free;
}

bool Collision_PositionMeeting(float x, float y, int32_t target)
{
    CObject* object;
    // Without a room the target is not prepared, and the query ends in false.
    const int32_t how = Room_Current ? CollisionTree_PrepareObject(target, &object) : COLLISION_PREPARE_NOTHING;
    if (how == COLLISION_PREPARE_WALK)
        return Command_PositionMeeting(x, y, target);
    if (how != COLLISION_PREPARE_TREE)
        return false;
    CollisionTree_UpdateDirty();
    float bx = x, by = y;
    if (Collision_IntegerMode()) {
        bx = std::trunc(bx);
        by = std::trunc(by);
    }
    bool met = false;
    SearchTree(bx, by, bx, by, [&](CInstance* candidate) {
        if (!IsTreeCandidate(candidate))
            return true;
        const bool matches = target == TARGET_ALL ||
            (target >= TARGET_FIRST_ID ? candidate->id == target : IsOfObject(candidate, target));
        // The shape test gets the coordinates untouched: in integer mode 10.7 searches the tree at
        // 10, yet CollisionPoint still receives 10.7.
        met = matches && candidate->CollisionPoint(x, y, true);
        return !met;
    });
    return met;
}
