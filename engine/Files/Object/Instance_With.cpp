/*
 * Turns the target of a with block into an iterator over its live instances. For a room or object
 * target one walk runs twice, first to count and then to fill an array of exactly that size, so
 * both runs must yield the same instances. An object target first threads its instances on one
 * shared list, which removes the duplicates the two change lists bring in. A result of 0 leaves
 * the iterator, self and other untouched; otherwise other is taken from savedSelf, which must be
 * set beforehand.
 */
#include "Files/Object/Instance_With.h"

#include "Files/Code/VM/WithIterator.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Platform/MemoryManager.h"

namespace {

// The with list: the instances of an object target without duplicates,
// threaded through each instance's with link. Appending an instance that is
// already in it moves it to the end.
InstanceLink g_WithList = {&g_WithList, &g_WithList, nullptr};

void WithList_Append(CInstance* instance)
{
    InstanceLink_PushBack(&g_WithList, &instance->withLink);
}

void WithList_AddMatching(const InstanceList& list, int32_t objectIndex)
{
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.items[i]->IsLive() && Instance_IsOfObject(list.items[i], objectIndex))
            WithList_Append(list.items[i]);
    }
}

// Fills the iterator from instances given in order: the sentinel, then every
// one but the last, which becomes self. The block visits them last to first.
template <typename Walk>
int32_t BeginMany(WithIterator* it, VXObjectBase** self, VXObjectBase** other, int32_t count, Walk walk)
{
    if (count == 0)
        return 0;
    it->list = static_cast<VXObjectBase**>(LX_ALLOC(sizeof(VXObjectBase*) * uint64_t(count), true));
    VXObjectBase** fill = it->list + 1;
    int32_t seen = 0;
    walk([&](CInstance* instance) {
        // With A, B and C the array holds the sentinel, A and B, self is C and the cursor stands
        // one past B; a single instance goes to self and leaves only the sentinel slot.
        if (++seen == count)
            *self = instance;
        else
            *fill++ = instance;
    });
    it->cursor = fill;
    *other = it->savedSelf;
    return count;
}

int32_t BeginAll(WithIterator* it, VXObjectBase** self, VXObjectBase** other)
{
    if (!Room_Current)
        return 0;
    auto walk = [](auto visit) {
        for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance) {
            if (instance->IsLive())
                visit(instance);
        }
    };
    int32_t count = 0;
    walk([&](CInstance*) { ++count; });
    return BeginMany(it, self, other, count, walk);
}

int32_t BeginObject(WithIterator* it, VXObjectBase** self, VXObjectBase** other, int32_t objectIndex)
{
    const CObject* object = Object_Find(objectIndex);
    if (!object)
        return 0;
    InstanceLink_Clear(&g_WithList);
    for (const ObjectInstanceNode* node = object->allInstances.head; node; node = node->next) {
        if (node->instance && node->instance->IsLive())
            WithList_Append(node->instance);
    }
    // These come after the object's own list, so an instance found in both moves to the tail: A, B
    // and then A again gives B, A.
    WithList_AddMatching(g_ObjectChangeList, objectIndex);
    WithList_AddMatching(g_ActivationChangeList, objectIndex);
    auto walk = [](auto visit) {
        for (InstanceLink* link = g_WithList.next; link != &g_WithList; link = link->next)
            visit(link->owner);
    };
    int32_t count = 0;
    walk([&](CInstance*) { ++count; });
    const int32_t result = BeginMany(it, self, other, count, walk);
    // The iterator has its own array by now, so the shared list is free for the next with.
    InstanceLink_Clear(&g_WithList);
    return result;
}

}  // namespace

int32_t Instance_BeginWith(WithIterator* it, VXObjectBase** self, VXObjectBase** other, int32_t target)
{
    if (target == -3)
        return BeginAll(it, self, other);
    // Negative values other than -3 also take this path; 100000 and up are instance ids.
    if (target < 100000)
        return BeginObject(it, self, other, target);
    CInstance* instance = Instance_FindById(target);
    if (!instance || !instance->IsLive())
        return 0;
    it->list = static_cast<VXObjectBase**>(LX_ALLOC(sizeof(VXObjectBase*), true));
    it->cursor = it->list + 1;
    *self = instance;
    *other = it->savedSelf;
    return 1;
}
