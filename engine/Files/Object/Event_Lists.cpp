/*
 * Builds two things from the objects' event maps: a table of object indices per event type and
 * subtype, and a set of the object pairs that collide. A rebuild empties the lists, fills them in
 * one walk over the objects and then makes the pairs, marking the objects involved on the way. The
 * query functions read whatever the last rebuild left. Freeing returns the table and the set to
 * their empty state, from which a new rebuild can start.
 */
#include "Files/Object/Event_Lists.h"

#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Object.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/Console.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"

namespace {

constexpr int32_t kGrowBy = 5;
constexpr uint64_t kPairsFeatureBit = 1ull << 57;

// The count never exceeds the capacity, and objects is null until the first append.
struct EventList {
    int32_t* objects;
    int32_t count;
    int32_t capacity;
};

EventList g_Lists[EVENT_TYPES][EVENT_SUBTYPES];
// Null until Pairs() first creates it and again after Object_FreeEventLists, so the query
// functions test it.
CHashMap<int64_t, int64_t>* g_CollisionPairs;

// The subtypes filled per type: one past the last.
int32_t SubtypeLimit(int32_t type)
{
    switch (type) {
    case EVENT_CREATE:
    case EVENT_DESTROY:
    case EVENT_PRE_CREATE:
        return 1;
    case EVENT_ALARM:
        return 13;
    case EVENT_STEP:
        return 17;
    case EVENT_DRAW:
        return 78;
    case EVENT_KEYBOARD:
    case EVENT_MOUSE:
    case EVENT_OTHER:
    case EVENT_KEY_PRESS:
    case EVENT_KEY_RELEASE:
    case EVENT_GESTURE:
        return 129;
    // A limit of 0 keeps a type out of the table. Collision events land here: their subtype is an
    // object index, and CreateColPairs handles them.
    default:
        return 0;
    }
}

void EventLists_Append(EventList* list, int32_t object)
{
    // Also true for an empty list, where both are 0: the first append makes room for 5 objects and
    // the sixth for 10.
    if (list->count == list->capacity) {
        list->capacity += kGrowBy;
        list->objects = static_cast<int32_t*>(LX_REALLOC(list->objects, sizeof(int32_t) * uint64_t(list->capacity)));
    }
    list->objects[list->count++] = object;
}

// One pass over the objects in ascending index, each object's events going
// to their lists, rather than a lookup per object for every list.
void FillLists()
{
    for (int32_t i = 0; i < g_ObjectCount; ++i) {
        const CObject* object = Object_Find(i);
        if (!object)
            continue;
        for (const EventMap::Entry& entry : object->events) {
            // The key packs the type into the upper 32 bits and the subtype into the lower:
            // 0x0000000300000001 is type 3, subtype 1, the begin step.
            const int32_t type = int32_t(uint64_t(entry.key) >> 32);
            const int32_t subtype = int32_t(uint32_t(uint64_t(entry.key)));
            // The checks on type must come before its use as an index. The largest limit, 129, is
            // below EVENT_SUBTYPES, so a subtype that passes also fits the table.
            const bool listed = type >= 0 && type < EVENT_TYPES && subtype >= 0 && subtype < SubtypeLimit(type);
            if (listed && entry.value)
                EventLists_Append(&g_Lists[type][subtype], i);
        }
    }
}

CHashMap<int64_t, int64_t>& Pairs()
{
    if (!g_CollisionPairs)
        g_CollisionPairs = new CHashMap<int64_t, int64_t>(8);
    return *g_CollisionPairs;
}

// Sorting the two indices makes the key the same in either order: (7, 3) and (3, 7) both give
// 0x0000000300000007. The uint32_t cast keeps the sign bits of a negative index out of the upper
// half.
int64_t EventLists_PairKey(int32_t a, int32_t b)
{
    const int32_t low = a < b ? a : b;
    const int32_t high = a < b ? b : a;
    return int64_t((uint64_t(uint32_t(low)) << 32) | uint32_t(high));
}

// One object that uses physics is enough, whatever the header flag says.
bool PairsMode()
{
    if (g_AnyObjectManaged || (g_GameHeader.featureFlags & kPairsFeatureBit))
        return true;
    for (int32_t i = 0; i < g_ObjectCount; ++i) {
        const CObject* object = Object_Find(i);
        if (object && object->usesPhysics)
            return true;
    }
    return false;
}

}  // namespace

void Object_CreateEventLists()
{
    for (auto& lists : g_Lists) {
        // Only the count is reset; the array and its capacity stay for the refill.
        for (EventList& list : lists)
            list.count = 0;
    }
    FillLists();
    CreateColPairs();
}

void CreateColPairs()
{
    const int64_t start = Timing_Microseconds();
    const bool pairsMode = PairsMode();
    // Done outside pairs mode too, so that pairs of an earlier build do not remain.
    Pairs().Clear();
    int32_t withCollisions = 0;
    for (int32_t i = 0; i < g_ObjectCount; ++i) {
        CObject* object = Object_Find(i);
        if (!object)
            continue;
        bool counted = false;
        for (const EventMap::Entry& entry : object->events) {
            if (int32_t(uint64_t(entry.key) >> 32) != EVENT_COLLISION)
                continue;
            const int32_t otherIndex = int32_t(uint32_t(uint64_t(entry.key)));
            // The flags are set in either mode, and on both objects, since the other one may have
            // no collision event of its own. Only the pairs depend on the mode.
            object->flags |= OBJECT_COLLISIONS;
            CObject* other = Object_Find(otherIndex);
            if (other)
                other->flags |= OBJECT_COLLISIONS;
            if (!pairsMode)
                continue;
            // Counts objects, not events: one with three collision events adds 1.
            if (!counted)
                ++withCollisions;
            counted = true;
            if (other)
                Pairs().Insert(EventLists_PairKey(i, otherIndex), 0);
        }
    }
    const int64_t elapsed = Timing_Microseconds() - start;
    g_pOutputConsole->Output("CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d "
                             "resizes %d final size %d\n",
                             double(elapsed) / 1000000.0, static_cast<long long>(elapsed), g_ObjectCount,
                             withCollisions, 0, 0, Pairs().count);
}

void Object_FreeEventLists()
{
    for (auto& lists : g_Lists) {
        for (EventList& list : lists) {
            MemoryManager_Free(list.objects);
            // Clears pointer and capacity together, so a later append allocates anew and does not
            // write into the freed array.
            list = {};
        }
    }
    delete g_CollisionPairs;
    g_CollisionPairs = nullptr;
}

int32_t Event_ListCount(int32_t type, int32_t subtype)
{
    if (type < 0 || type >= EVENT_TYPES || subtype < 0 || subtype >= EVENT_SUBTYPES)
        return 0;
    return g_Lists[type][subtype].count;
}

// The pointer holds only until a rebuild grows the array or the lists are freed; a pass that may
// cause either needs a copy, as EventListCopy makes.
const int32_t* Event_ListObjects(int32_t type, int32_t subtype)
{
    if (type < 0 || type >= EVENT_TYPES || subtype < 0 || subtype >= EVENT_SUBTYPES)
        return nullptr;
    return g_Lists[type][subtype].objects;
}

bool Event_IsCollisionPair(int32_t a, int32_t b)
{
    return g_CollisionPairs && g_CollisionPairs->Find(EventLists_PairKey(a, b));
}

int32_t Event_CollisionPairCount()
{
    return g_CollisionPairs ? g_CollisionPairs->count : 0;
}

void Event_ForEachCollisionPair(CollisionPairVisit visit, void* context)
{
    if (!g_CollisionPairs)
        return;
    // Walks the set itself, so visit must not rebuild or free the pairs.
    for (const auto& entry : *g_CollisionPairs) {
        const uint64_t key = uint64_t(entry.key);
        // Undoes EventLists_PairKey: the upper half is the lower index.
        visit(int32_t(uint32_t(key >> 32)), int32_t(uint32_t(key)), context);
    }
}
