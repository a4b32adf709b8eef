// Object builtins: an object's sprite, mask, flags and parent read and
// changed, objects added and deleted, and the event calls kept for old code.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Object/Event_Lists.h"
#include "Files/Object/Object.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

// Null when the index names no object, so callers test the pointer before they use it.
CObject* ObjectArg(const RValue* args, int index = 0)
{
    return Object_Find(Arg_GetInt32(args, index));
}

// An unknown object reads as the fallback.
template <typename Read>
void ObjectGet(RValue& result, const RValue* args, double fallback, Read read)
{
    const CObject* object = ObjectArg(args);
    // The cast lets one template serve index and bool readers: true becomes 1.0 and false 0.0. The
    // reader runs on a found object only.
    Result_SetReal(result, object ? double(read(*object)) : fallback);
}

// Shared by the solid, visible and persistent setters, which differ only in the bit they pass. An
// unknown object is ignored without a message.
void ObjectSetFlag(const RValue* args, uint32_t bit)
{
    const bool on = Arg_GetBool(args, 1);
    CObject* object = ObjectArg(args);
    if (!object)
        return;
    // Touches the given bit and keeps the others. With flags 5 and bit 2, on gives 5 | 2 = 7, and
    // off applied to 7 gives 5 again.
    object->flags = on ? (object->flags | bit) : (object->flags & ~bit);
}

// Asks by index and fetches no object, so an unknown index is a plain 0 and not an error.
void F_ObjectExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Object_Exists(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_ObjectGetName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetString(result, Object_GetName(Arg_GetInt32(args, 0)));
}

void F_ObjectGetSprite(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ObjectGet(result, args, -1.0, [](const CObject& o) { return o.spriteIndex; });
}

void F_ObjectGetSolid(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The comparison with zero matters: without it a set bit would read as its own mask value, not
    // as 1. The visible and persistent getters do the same.
    ObjectGet(result, args, 0.0, [](const CObject& o) { return (o.flags & OBJECT_SOLID) != 0; });
}

void F_ObjectGetVisible(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ObjectGet(result, args, 0.0, [](const CObject& o) { return (o.flags & OBJECT_VISIBLE) != 0; });
}

void F_ObjectGetPersistent(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ObjectGet(result, args, 0.0, [](const CObject& o) { return (o.flags & OBJECT_PERSISTENT) != 0; });
}

void F_ObjectGetMask(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ObjectGet(result, args, -1.0, [](const CObject& o) { return o.maskIndex; });
}

// -1 stands both for an unknown object and for an object without a parent; object_exists tells the
// two apart.
void F_ObjectGetParent(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ObjectGet(result, args, -1.0, [](const CObject& o) { return o.parentIndex; });
}

void F_ObjectGetPhysics(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Physics use is a field of its own and not a bit of flags, so ObjectSetFlag has no part in
    // it.
    ObjectGet(result, args, 0.0, [](const CObject& o) { return o.usesPhysics; });
}

// The walk compares before it looks up, so an object without a parent has
// -1 as its ancestor. The parent relation has no cycle, so the walk ends.
bool ObjectIsAncestor(const CObject* object, int32_t ancestor)
{
    // Say object 5 has parent 3 and 3 has parent 1. Asked for 1, the walk compares 3, looks up
    // object 3, compares 1 and returns true. The starting object's own index is not compared
    // first, so an object is not its own ancestor.
    for (; object; object = Object_Find(object->parentIndex))
        if (object->parentIndex == ancestor)
            return true;
    // Also reached at once for an unknown object, since a null start skips the loop.
    return false;
}

void F_ObjectIsAncestor(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The ancestor is a bare index that is compared and not looked up, so it need not name an
    // existing object.
    const int32_t ancestor = Arg_GetInt32(args, 1);
    Result_SetReal(result, ObjectIsAncestor(ObjectArg(args), ancestor) ? 1.0 : 0.0);
}

void F_ObjectSetSprite(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Converted before the lookup, so a bad value is treated the same whether or not the object
    // exists. The index is stored as given, with no check here that such a sprite exists.
    const int32_t sprite = Arg_GetInt32(args, 1);
    if (CObject* object = ObjectArg(args))
        object->spriteIndex = sprite;
}

void F_ObjectSetSolid(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ObjectSetFlag(args, OBJECT_SOLID);
}

void F_ObjectSetVisible(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ObjectSetFlag(args, OBJECT_VISIBLE);
}

void F_ObjectSetPersistent(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ObjectSetFlag(args, OBJECT_PERSISTENT);
}

void F_ObjectSetMask(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Stored unchecked, like the sprite index in object_set_sprite.
    const int32_t mask = Arg_GetInt32(args, 1);
    if (CObject* object = ObjectArg(args))
        object->maskIndex = mask;
}

// Changes the parent through Object_SetParent and not by writing parentIndex, because the object's
// events change with its parent and a cycle has to be refused. ObjectIsAncestor depends on that
// refusal to end its walk.
void F_ObjectSetParent(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t parent = Arg_GetInt32(args, 1);
    CObject* object = Object_Find(index);
    // An object named as its own parent is dropped here without a message, as is an unknown
    // object, so neither gets as far as the cycle error below.
    if (index == parent || !object)
        return;
    // The old parent's events are back before the refusal, which does not return when the error is raised.
    const ObjectParentResult change = Object_SetParent(object, parent);
    // Only these two outcomes are reported; any other result ends the call without a message.
    if (change == ObjectParentResult::MissingParent)
        Error_Print("Setting a non-existing parent.");
    else if (change == ObjectParentResult::Cycle)
        Error_Print("Creating a cycle in the parent relation.");
}

// The result is the index from Object_AddInternal, which the script passes to the other object
// builtins.
void F_ObjectAdd(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Object_AddInternal());
}

void F_ObjectDelete(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The internal object is refused as a missing one.
    Result_SetReal(result, 0.0);
    // The result is already 0 at this point because Error_Print may not come back; setting it
    // after the message could be too late.
    if (!Object_Delete(Arg_GetInt32(args, 0))) {
        Error_Print("Trying to delete non-existing object.");
        return;
    }
    Result_SetReal(result, 1.0);
}

// Empties one event of an object, named by its type and number. An unknown object, or one without
// such an event of its own, leaves everything as it was.
void F_ObjectEventClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t type = Arg_GetInt32(args, 1);
    const int32_t number = Arg_GetInt32(args, 2);
    const CObject* object = ObjectArg(args);
    // Looks among the object's own events only, so an event that it merely inherits is not cleared
    // in the parent through the child.
    CEvent* event = object ? object->FindOwnEvent(type, number) : nullptr;
    if (!event)
        return;
    event->Clear();
    // Must follow Clear, so that the lists are built from the emptied event. The early return
    // above skips this work when nothing changed.
    Object_CreateEventLists();
}

// Adds no event and reads no argument. The row stays in the table so that old code calling it
// still finds a function and the rows after it keep their places.
void F_ObjectEventAdd(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    g_pDebugConsole->Output("object_event_add :: deprecated function\n");
}

}  // namespace

// Compiled code calls rows by index, so a row added or removed in the middle moves every row
// behind it, here and in the tables registered later.
const BuiltinRow kResourceObjectRows[] = {
    {"object_exists", F_ObjectExists, 1, 0},
    {"object_get_name", F_ObjectGetName, 1, 0},
    {"object_get_sprite", F_ObjectGetSprite, 1, 0},
    {"object_get_solid", F_ObjectGetSolid, 1, 0},
    {"object_get_visible", F_ObjectGetVisible, 1, 0},
    {"object_get_persistent", F_ObjectGetPersistent, 1, 0},
    {"object_get_mask", F_ObjectGetMask, 1, 0},
    {"object_get_parent", F_ObjectGetParent, 1, 0},
    {"object_get_physics", F_ObjectGetPhysics, 1, 0},
    {"object_is_ancestor", F_ObjectIsAncestor, 2, 0},
    {"object_set_sprite", F_ObjectSetSprite, 2, 0},
    {"object_set_solid", F_ObjectSetSolid, 2, 0},
    {"object_set_visible", F_ObjectSetVisible, 2, 0},
    {"object_set_persistent", F_ObjectSetPersistent, 2, 0},
    {"object_set_mask", F_ObjectSetMask, 2, 0},
    {"object_set_parent", F_ObjectSetParent, 2, 0},
    {"object_add", F_ObjectAdd, 0, 0},
    {"object_delete", F_ObjectDelete, 1, 0},
    {"object_event_clear", F_ObjectEventClear, 3, 0},
    {"object_event_add", F_ObjectEventAdd, 4, 0},
};
// The header's extern declaration gives this const span external linkage; without that include the
// name would be private to this file and the registrar could not link to it.
const std::span<const BuiltinRow> g_ResourceObjectRows = kResourceObjectRows;
