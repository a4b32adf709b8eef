// The instance lists of objects: an object's own instances, and the
// instances of it and all its descendants.
#include "Files/Object/Object.h"
#include "Platform/MemoryManager.h"

namespace {

void ObjectInstances_Append(ObjectInstanceList* list, CInstance* instance)
{
    auto* node = static_cast<ObjectInstanceNode*>(LX_ALLOC(sizeof(ObjectInstanceNode), true));
    node->instance = instance;
    node->previous = list->tail;
    ++g_ObjectInstanceListsChange;
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    ++list->count;
}

void RemoveFirst(ObjectInstanceList* list, const CInstance* instance)
{
    ++g_ObjectInstanceListsChange;
    for (ObjectInstanceNode* node = list->head; node; node = node->next) {
        if (node->instance != instance)
            continue;
        if (node->previous)
            node->previous->next = node->next;
        else
            list->head = node->next;
        if (node->next)
            node->next->previous = node->previous;
        else
            list->tail = node->previous;
        --list->count;
        ObjectListWalk::FreeNode(node);
        return;
    }
}

}  // namespace

void Object_AddInstance(CObject* object, CInstance* instance)
{
    if (!object)
        return;
    ObjectInstances_Append(&object->ownInstances, instance);
    for (CObject* o = object; o; o = o->parent)
        ObjectInstances_Append(&o->allInstances, instance);
}

void Object_RemoveInstance(CObject* object, CInstance* instance)
{
    if (!object)
        return;
    RemoveFirst(&object->ownInstances, instance);
    for (CObject* o = object; o; o = o->parent)
        RemoveFirst(&o->allInstances, instance);
}

void Object_DetachFromAncestors(CObject* object)
{
    for (ObjectInstanceNode* node = object->allInstances.head; node; node = node->next)
        for (CObject* o = object->parent; o; o = o->parent)
            RemoveFirst(&o->allInstances, node->instance);
}

void Object_AttachToAncestors(CObject* object)
{
    for (ObjectInstanceNode* node = object->allInstances.head; node; node = node->next)
        for (CObject* o = object->parent; o; o = o->parent)
            ObjectInstances_Append(&o->allInstances, node->instance);
}
