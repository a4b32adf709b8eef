// Parents changed at run time: the child maps, the ancestors' instance lists
// and the inherited events follow the new parent.
#include "Files/Object/Event_Lists.h"
#include "Files/Object/Object.h"

namespace {

constexpr int32_t kMaxParentLink = 1000000;

void ObjectParent_Relink(CObject* object, int32_t parent)
{
    Object_DetachFromAncestors(object);
    if (object->parent)
        object->parent->children.Remove(object->index);
    object->parentIndex = parent < 0 ? -1 : parent;
    if (parent < kMaxParentLink)
        object->parent = parent < 0 ? nullptr : Object_Find(parent);
    if (object->parent)
        object->parent->children.Insert(object->index, object);
    Object_AttachToAncestors(object);
}

ObjectParentResult ObjectParent_Check(const CObject* object, int32_t parent)
{
    const CObject* record = Object_Find(parent);
    if (!record)
        return ObjectParentResult::MissingParent;
    if (Object_HasAncestor(record, object->index))
        return ObjectParentResult::Cycle;
    return ObjectParentResult::Changed;
}

}  // namespace

// The event lists are rebuilt after the events are inherited again, so that
// the object runs the events it now inherits.
ObjectParentResult Object_SetParent(CObject* object, int32_t parent)
{
    object->RemoveInheritedEvents();
    const ObjectParentResult result = parent < 0 ? ObjectParentResult::Changed : ObjectParent_Check(object, parent);
    if (result == ObjectParentResult::Changed)
        ObjectParent_Relink(object, parent);
    object->InheritEvents();
    Object_CreateEventLists();
    return result;
}
