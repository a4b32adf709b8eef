/*
 * Holds the parts of an object that need no game data: reset and release, event lookup, and the
 * deferred freeing of instance list nodes. Events are only referenced from an object's map, so
 * clearing the map does not delete them. Walks share one counter and one store of held nodes.
 */
#include "Files/Object/Object.h"

#include <vector>

#include "Platform/MemoryManager.h"

namespace {

// The nodes taken out of their lists while walks were under way.
std::vector<ObjectInstanceNode*> g_HeldNodes;

}  // namespace

int32_t ObjectListWalk::s_walks = 0;

ObjectListWalk::~ObjectListWalk()
{
    // Walks may nest, and an outer one may still stand on a held node, so only the end of the last
    // one frees them.
    if (--s_walks > 0)
        return;
    for (ObjectInstanceNode* node : g_HeldNodes)
        MemoryManager_Free(node);
    g_HeldNodes.clear();
}

void ObjectListWalk::FreeNode(ObjectInstanceNode* node)
{
    if (s_walks == 0) {
        MemoryManager_Free(node);
        return;
    }
    // The null instance tells a walk to skip the node, while its next link still leads onwards.
    node->instance = nullptr;
    g_HeldNodes.push_back(node);
}

CObject::CObject(int32_t objectIndex) : index(objectIndex)
{
    ++g_ObjectInstanceListsChange;
}

void CObject::Reset()
{
    flags = OBJECT_FLAGS_INITIAL;
    spriteIndex = -1;
    depth = 0;
    parentIndex = -1;
    maskIndex = -1;
    events.Clear();
    children.Clear();
    MemoryManager_Free(name);
    name = nullptr;
}

void CObject::Free()
{
    MemoryManager_Free(name);
    name = nullptr;
    MemoryManager_Free(shapePoints);
    shapePoints = nullptr;
    shapePointCount = 0;
    FreeInstanceLists();
    events.Clear();
    children.Clear();
    parent = nullptr;
}

void CObject::FreeInstanceLists()
{
    ObjectInstanceList_Free(&ownInstances);
    ObjectInstanceList_Free(&allInstances);
}

CEvent* CObject::FindEvent(int32_t type, int32_t subtype) const
{
    const EventMap::Entry* entry = events.Find(Event_Key(type, subtype));
    return entry ? entry->value : nullptr;
}

CEvent* CObject::FindOwnEvent(int32_t type, int32_t subtype) const
{
    CEvent* event = FindEvent(type, subtype);
    // Inherited entries share the ancestor's event, so the owner tells them apart.
    return event && event->owner == index ? event : nullptr;
}

// A removal shifts later entries back by one slot, so the slot is looked at again.
void CObject::RemoveInheritedEvents()
{
    for (int32_t slot = 0; slot < events.capacity;) {
        const EventMap::Entry& entry = events.entries[slot];
        if (entry.hash > 0 && entry.value->owner != index)
            events.Remove(entry.key);
        else
            ++slot;
    }
}

void CObject::UseCollisionTree()
{
    if (flags & (OBJECT_COLLISIONS | OBJECT_IN_COLLISION_TREE))
        return;
    // Set before the children are visited; an object that already has either flag ends the descent
    // there.
    flags |= OBJECT_IN_COLLISION_TREE;
    for (ChildMap::Entry& child : children)
        child.value->UseCollisionTree();
}
