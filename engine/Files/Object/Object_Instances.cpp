// The instance lists of objects: an object's own instances, and the
// instances of it and all its descendants.
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Platform/MemoryManager.h"

namespace {

// Where the next node of the instance goes.
ObjectInstanceNode** ChainEnd(CInstance* instance)
{
    ObjectInstanceNode** end = &instance->objectNodes;
    while (*end)
        end = &(*end)->nextOfInstance;
    return end;
}

// A node for the instance at the list's tail, linked at the end of the
// instance's chain; the chain's new end.
ObjectInstanceNode** ObjectInstances_Append(ObjectInstanceList* list, CInstance* instance, ObjectInstanceNode** end)
{
    auto* node = static_cast<ObjectInstanceNode*>(LX_ALLOC(sizeof(ObjectInstanceNode), true));
    node->instance = instance;
    node->list = list;
    node->previous = list->tail;
    ++g_ObjectInstanceListsChange;
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    ++list->count;
    *end = node;
    return &node->nextOfInstance;
}

void Unlink(ObjectInstanceNode* node)
{
    ObjectInstanceList* list = node->list;
    if (node->previous)
        node->previous->next = node->next;
    else
        list->head = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        list->tail = node->previous;
    --list->count;
}

// The instance's nodes in one list were made in the list's order: its
// first node there is the first of the list that holds it.
void RemoveFirst(ObjectInstanceList* list, CInstance* instance)
{
    ++g_ObjectInstanceListsChange;
    for (ObjectInstanceNode** link = &instance->objectNodes; *link; link = &(*link)->nextOfInstance) {
        ObjectInstanceNode* node = *link;
        if (node->list != list)
            continue;
        *link = node->nextOfInstance;
        Unlink(node);
        ObjectListWalk::FreeNode(node);
        return;
    }
}

void ForgetNode(ObjectInstanceNode* node)
{
    ObjectInstanceNode** link = &node->instance->objectNodes;
    while (*link != node)
        link = &(*link)->nextOfInstance;
    *link = node->nextOfInstance;
}

}  // namespace

void ObjectInstanceList_Free(ObjectInstanceList* list)
{
    ++g_ObjectInstanceListsChange;
    for (ObjectInstanceNode* node = list->head; node;) {
        ObjectInstanceNode* next = node->next;
        ForgetNode(node);
        ObjectListWalk::FreeNode(node);
        node = next;
    }
    *list = {};
}

void Object_AddInstance(CObject* object, CInstance* instance)
{
    if (!object)
        return;
    ObjectInstanceNode** end = ObjectInstances_Append(&object->ownInstances, instance, ChainEnd(instance));
    for (CObject* o = object; o; o = o->parent)
        end = ObjectInstances_Append(&o->allInstances, instance, end);
}

void Object_RemoveInstance(CObject* object, CInstance* instance)
{
    if (!object)
        return;
    RemoveFirst(&object->ownInstances, instance);
    for (CObject* o = object; o; o = o->parent)
        RemoveFirst(&o->allInstances, instance);
}

void Object_RemoveInstanceEverywhere(CInstance* instance)
{
    while (ObjectInstanceNode* node = instance->objectNodes) {
        ++g_ObjectInstanceListsChange;
        instance->objectNodes = node->nextOfInstance;
        Unlink(node);
        ObjectListWalk::FreeNode(node);
    }
}

void Object_DetachFromAncestors(CObject* object)
{
    for (ObjectInstanceNode* node = object->allInstances.head; node; node = node->next)
        for (CObject* o = object->parent; o; o = o->parent)
            RemoveFirst(&o->allInstances, node->instance);
}

void Object_AttachToAncestors(CObject* object)
{
    for (ObjectInstanceNode* node = object->allInstances.head; node; node = node->next) {
        ObjectInstanceNode** end = ChainEnd(node->instance);
        for (CObject* o = object->parent; o; o = o->parent)
            end = ObjectInstances_Append(&o->allInstances, node->instance, end);
    }
}
