// Parents and the inheritance of events, resolved once when the objects are loaded.
#include "Files/Object/Object.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"

namespace {

// Instance_BeginWith takes numbers from 100000 up as instance ids, so 99999 is the highest number
// that can name an object there.
constexpr int32_t kMaxLinkedParent = 99999;

// A growable stack of pointers: the scratch of the collision-event pass.
template <typename T>
struct Scratch {
    T* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    ~Scratch() { MemoryManager_Free(items); }
    void Push(T item)
    {
        // Grows 256, 512, 1024; the items are moved as raw bytes, so T must be a plain type such
        // as a pointer or a struct of pointers.
        if (count == capacity) {
            capacity = capacity ? capacity * 2 : 256;
            items = static_cast<T*>(LX_REALLOC(items, sizeof(T) * uint64_t(capacity)));
        }
        items[count++] = item;
    }
    // The caller checks count first; an empty stack is not detected.
    T Pop() { return items[--count]; }
};

struct CollisionEntry {
    CEvent* event;
    const CObject* other;
};

// A parent relation read from the file may loop; walking it would never end,
// so such a file is refused. Each object is walked once.
void CheckParentCycles()
{
    // kUnseen must be the zero value, because states are read before they are first written and
    // rely on cleared memory.
    enum : uint8_t { kUnseen, kOnPath, kDone };
    const int32_t count = g_ObjectCount;
    auto* state = static_cast<uint8_t*>(LX_ALLOC(uint64_t(count) + 1, true));
    Scratch<int32_t> path;
    for (int32_t i = 0; i < count; ++i) {
        // With 5 under 3 and 3 under 5, the walk marks 5 and 3, meets 5 again on its own path and
        // fails. Reaching a finished object ends the walk, since everything above it has been
        // checked.
        for (int32_t p = i; p >= 0 && p < count && Object_Exists(p) && state[p] != kDone;) {
            if (state[p] == kOnPath) {
                // Unlike the path, this array has no destructor to release it, so it is freed
                // before the failure is raised.
                MemoryManager_Free(state);
                GameData_Fail("object %d: the parent relation has a cycle", p);
            }
            state[p] = kOnPath;
            path.Push(p);
            p = Object_Find(p)->parentIndex;
        }
        while (path.count)
            state[path.Pop()] = kDone;
    }
    MemoryManager_Free(state);
}

void LinkParents()
{
    for (int32_t b = 0; b <= g_ObjectMap->mask; ++b) {
        for (auto* node = g_ObjectMap->buckets[b].first; node; node = node->next) {
            CObject* object = node->value;
            if (object->parentIndex < 0 || object->parentIndex > kMaxLinkedParent)
                continue;
            CObject* parent = Object_Find(object->parentIndex);
            // The object then stays without a parent pointer, though its parentIndex keeps the
            // number.
            if (!parent)
                continue;
            object->parent = parent;
            parent->children.Insert(object->index, object);
        }
    }
}

template <typename Visit>
void ObjectLink_ForEachObject(Visit visit)
{
    for (int32_t b = 0; b <= g_ObjectMap->mask; ++b) {
        for (auto* node = g_ObjectMap->buckets[b].first; node; node = node->next)
            visit(node->value);
    }
}

}  // namespace

void CObject::InheritEvents()
{
    // Goes from the nearest ancestor upwards and only fills gaps, so the closest definition wins.
    // The map order may bring a child before its parent, hence the walk over the whole chain
    // instead of trusting the parent's map to be complete.
    for (int32_t p = parentIndex; p >= 0;) {
        const CObject* ancestor = Object_Find(p);
        if (!ancestor)
            return;
        for (const EventMap::Entry& entry : ancestor->events) {
            if (!events.Find(entry.key))
                events.Insert(entry.key, entry.value);
        }
        p = ancestor->parentIndex;
    }
}

// Walks the descendants of other without recursion: a long chain of objects
// must not exhaust the stack.
void CObject::AddCollisionEventsForChildren(CEvent* event, const CObject* other)
{
    Scratch<const CObject*> pending;
    pending.Push(other);
    while (pending.count) {
        const CObject* o = pending.Pop();
        for (const ChildMap::Entry& child : o->children) {
            const int64_t key = Event_Key(EVENT_COLLISION, child.value->index);
            // A descendant with an entry of its own is neither replaced nor descended into; its
            // entry is expanded to its own children separately. With 2 under 1 and 3 under 2,
            // events against 1 and 2 give 3 the event of 2, in whichever order they are expanded.
            if (events.Find(key))
                continue;
            events.Insert(key, event);
            pending.Push(child.value);
        }
    }
}

// The ancestors are resolved first, from the top of the chain down.
void CObject::InheritCollisionEvents()
{
    if (flags & OBJECT_EVENTS_INHERITED)
        return;
    Scratch<CObject*> chain;
    for (CObject* o = this; o && !(o->flags & OBJECT_EVENTS_INHERITED); o = o->parent)
        chain.Push(o);
    while (chain.count) {
        CObject* o = chain.Pop();
        // Gathered first because the expansion inserts into the very map this loop is reading.
        Scratch<CollisionEntry> collected;
        for (const EventMap::Entry& entry : o->events) {
            if ((entry.key >> 32) != EVENT_COLLISION)
                continue;
            const CObject* other = Object_Find(int32_t(uint32_t(entry.key)));
            if (other && other->children.count > 0)
                collected.Push({entry.value, other});
        }
        for (int32_t i = 0; i < collected.count; ++i)
            o->AddCollisionEventsForChildren(collected.items[i].event, collected.items[i].other);
        // Done after the object's own expansion, so its entries take precedence over the parent's.
        // The parent is complete by now, having been popped earlier or flagged before.
        if (o->parent) {
            for (const EventMap::Entry& entry : o->parent->events) {
                if ((entry.key >> 32) == EVENT_COLLISION && Object_Exists(int32_t(uint32_t(entry.key))) &&
                    !o->events.Find(entry.key))
                    o->events.Insert(entry.key, entry.value);
            }
        }
        o->flags |= OBJECT_EVENTS_INHERITED;
    }
}

void Object_Link()
{
    if (!g_ObjectMap)
        return;
    // The order matters: the walks up the parents need a relation without loops, and the collision
    // pass needs the children filled in.
    CheckParentCycles();
    LinkParents();
    const int64_t start = Timing_Microseconds();
    // This pass finishes for every object before the next starts, so collision events are expanded
    // from both defined and inherited entries.
    ObjectLink_ForEachObject([](CObject* object) { object->InheritEvents(); });
    ObjectLink_ForEachObject([](CObject* object) { object->InheritCollisionEvents(); });
    g_pOutputConsole->Output("Collision Event time(microsecs)=%ld\n", long(Timing_Microseconds() - start));
}
