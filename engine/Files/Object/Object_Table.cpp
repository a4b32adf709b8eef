// The object table: lookups, objects added and deleted at run time, shutdown.
#include <cstdio>
#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Files/Object/Event_Lists.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Run.h"

CHash<CObject>* g_ObjectMap = nullptr;
int32_t g_ObjectCount = 0;
int32_t g_InternalObjectIndex = -1;
bool g_AnyObjectManaged = false;
uint32_t g_ObjectSpriteMarker = 0;
uint64_t g_ObjectInstanceListsChange = 0;

namespace {

template <typename Visit>
void ObjectTable_ForEachObject(Visit visit)
{
    if (!g_ObjectMap)
        return;
    for (int32_t b = 0; b <= g_ObjectMap->mask; ++b) {
        for (auto* node = g_ObjectMap->buckets[b].first; node; node = node->next) {
            if (node->value && !visit(node->value))
                return;
        }
    }
}

}  // namespace

CObject* Object_Find(int32_t index)
{
    return g_ObjectMap ? g_ObjectMap->Find(index) : nullptr;
}

bool Object_Exists(int32_t index)
{
    return Object_Find(index) != nullptr;
}

const char* Object_GetName(int32_t index)
{
    const CObject* object = Object_Find(index);
    if (!object)
        return "<undefined>";
    return object->name ? object->name : "";
}

int32_t Object_FindByName(const char* name)
{
    int32_t found = -1;
    ObjectTable_ForEachObject([&](CObject* object) {
        if (object->name && name && strcmp(object->name, name) == 0) {
            found = object->index;
            return false;
        }
        return true;
    });
    return found;
}

// The data file cannot hold a cycle (the loader refuses one), so the walk ends.
bool Object_HasAncestor(const CObject* object, int32_t index)
{
    int32_t parent = object ? object->parentIndex : -1;
    while (parent >= 0) {
        if (parent == index)
            return true;
        const CObject* next = Object_Find(parent);
        if (!next)
            return false;
        parent = next->parentIndex;
    }
    return false;
}

int32_t Object_AddInternal()
{
    if (!g_ObjectMap)
        g_ObjectMap = new CHash<CObject>(512);
    const int32_t index = g_ObjectCount;
    auto* object = new CObject(index);
    char name[64];
    snprintf(name, sizeof(name), "__VXInternalObject__%d", index);
    object->name = String_Duplicate(name);
    g_ObjectMap->Insert(index, object);
    g_ObjectCount = index + 1;
    return index;
}

// Its instances, children and parent forget it, so that no pointer to the
// record outlives it: the running room's instances, and those that wait in
// a persistent room or on their way to the next room. The runner's own
// instances stand on the internal object, which stays.
bool Object_Delete(int32_t index)
{
    CObject* object = Object_Find(index);
    if (!object || index == g_InternalObjectIndex)
        return false;
    Object_DetachFromAncestors(object);
    Instance_ForEachInMap([object](CInstance* instance) { Instance_ForgetObject(instance, object); });
    Run_ForgetObject(object);
    if (object->parent)
        object->parent->children.Remove(index);
    for (ChildMap::Entry& child : object->children)
        child.value->parent = nullptr;
    g_ObjectMap->Remove(index, true);
    Object_CreateEventLists();
    return true;
}

void Object_ClearAllInstanceLists()
{
    ObjectTable_ForEachObject([](CObject* object) {
        object->FreeInstanceLists();
        return true;
    });
}

void Object_FreeAll()
{
    if (g_ObjectMap) {
        g_ObjectMap->Remove(g_InternalObjectIndex, true);
        g_ObjectMap->Clear(true);
        delete g_ObjectMap;
        g_ObjectMap = nullptr;
    }
    Event_FreeAll();
    g_ObjectCount = 0;
    g_InternalObjectIndex = -1;
    g_AnyObjectManaged = false;
    g_ObjectSpriteMarker = 0;
}
