/*
 * Reads, writes, tests, lists and removes object members whose names are known at run time. A name
 * becomes an id through the builtin registry first and the shared name map second. Reads and
 * writes then split on that id: the global object and low ids use the variable services, while the
 * rest work on the object's cells, with reads falling back to its prototype. A cell of kind
 * VALUE_UNSET counts as no member, so tests, reads and listings agree on what exists.
 */
#include "Files/Code/Variable/Variable_Named.h"

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Names.h"

namespace {

// The member cell of an id in the object itself, without creating it.
RValue* OwnCell(VXObjectBase* object, int32_t id)
{
    // A slot inside the array is returned even when its value is unset, so a non-null result does
    // not mean the member has a value; callers test it with IsSet.
    if (object->slots && id >= 0 && id < object->slotCount)
        return &object->slots[id];
    return object->FindMember(id);
}

RValue* CellOrInherited(VXObjectBase* object, int32_t id)
{
    RValue* cell = OwnCell(object, id);
    // Looks one prototype deep. An own cell that exists but is unset still hides the prototype's,
    // as nothing but a null result falls through.
    if (!cell && object->prototype)
        cell = OwnCell(object->prototype, id);
    return cell;
}

bool IsSet(const RValue* value)
{
    return value && RValue_Kind(value) != VALUE_UNSET;
}

// Builtin ids and every id of the global object go through the variable services.
bool ThroughServices(const VXObjectBase* object, int32_t id)
{
    // The comparison also takes in negative ids, so the -1 of an unknown name goes to the services
    // and not to the cells.
    return object == g_pGlobalObject || id <= g_BuiltinInstanceVariableCount;
}

// Covers the member map and not the slot array. Counting and listing share this filter, which
// keeps their totals equal.
template <typename Visit>
void ForEachSetMember(const VXObjectBase* object, Visit visit)
{
    if (!object->members)
        return;
    for (const auto& entry : *object->members) {
        if (IsSet(entry.value))
            visit(entry.key);
    }
}

}  // namespace

int32_t Variable_IdForRead(const char* name)
{
    const int32_t builtin = Variable_BuiltIn_Find(name);
    return builtin >= 0 ? builtin : Variable_FindSlot(nullptr, name);
}

int32_t Variable_IdForWrite(const char* name)
{
    const int32_t builtin = Variable_BuiltIn_Find(name);
    return builtin >= 0 ? builtin : Variable_FindOrAllocSlot(nullptr, name);
}

bool VXObjectBase_HasVariable(VXObjectBase* object, int32_t id, const char* name)
{
    if (object->objectKind == OBJECT_KIND_INSTANCE) {
        RValue value;
        const bool found = Variable_GetOnObject(object, id, ARRAY_INDEX_NO_INDEX, &value, false, false);
        const bool set = found && IsSet(&value);
        // Freed after the test, because IsSet still reads the kind of the value.
        RValue_Free(&value);
        return set;
    }
    if (IsSet(CellOrInherited(object, id)))
        return true;
    // The id may be a builtin index while the object holds the same name under its mapped id of
    // 100000 or more, so that second place is tried too. An equal slot was already tested above.
    const int32_t slot = Variable_FindSlot(object, name);
    return slot >= 0 && slot != id && IsSet(CellOrInherited(object, slot));
}

void Variable_ReadNamed(VXObjectBase* object, int32_t id, RValue* out)
{
    RValue_SetUndefined(out);
    if (ThroughServices(object, id)) {
        if (!Variable_GetOnObject(object, id, ARRAY_INDEX_NO_INDEX, out, false, false) || !IsSet(out)) {
            // A failed or unset result is released and replaced, so the caller gets undefined and
            // not VALUE_UNSET.
            RValue_Free(out);
            RValue_SetUndefined(out);
        }
        return;
    }
    RValue* cell = CellOrInherited(object, id);
    if (!IsSet(cell))
        return;
    if (!RValue_GetIndexed(out, cell, object, ARRAY_INDEX_NO_INDEX, false, false) || !IsSet(out)) {
        RValue_Free(out);
        RValue_SetUndefined(out);
    }
}

void Variable_WriteNamed(VXObjectBase* object, int32_t id, const RValue* value, RValue* previous)
{
    if (ThroughServices(object, id)) {
        // The old value has to be read before the services overwrite it.
        if (previous)
            Variable_ReadNamed(object, id, previous);
        Variable_SetOnObject(object, id, ARRAY_INDEX_NO_INDEX, value);
        return;
    }
    // Roots the object until the function returns, which spans getting the cell, reading the old
    // value and storing the new one.
    GCRootScope root(object);
    RValue* cell = object->GetSlot(id);
    // The value before, as a read gives it: a native property's value, not
    // the property, whose slots hold the engine's addresses.
    if (previous) {
        RValue_SetUndefined(previous);
        if (IsSet(cell))
            RValue_GetIndexed(previous, cell, object, ARRAY_INDEX_NO_INDEX, false, false);
    }
    RValue_SetIndexed(cell, value, object, ARRAY_INDEX_NO_INDEX);
}

int32_t Variable_CountNames(const VXObjectBase* object)
{
    int32_t count = 0;
    ForEachSetMember(object, [&count](int32_t) { ++count; });
    return count;
}

void Variable_ListNames(const VXObjectBase* object, RValue* out)
{
    out->arr = Array_Create();
    out->flags = 0;
    out->kind = VALUE_ARRAY;
    // A null object leaves the valid empty array made above.
    if (!object)
        return;
    // Sized with the filter the loop below uses, so the running index stays within the array.
    Array_Resize(out->arr, Variable_CountNames(object));
    int32_t i = 0;
    ForEachSetMember(object, [&](int32_t id) { RValue_SetString(&out->arr->items[i++], Variable_GetName(0, id)); });
}

bool Variable_StructRemove(VXObjectBase* object, const char* name)
{
    if (!object->members)
        return false;
    int32_t id = Variable_IdForRead(name);
    if (id < 0)
        return false;
    // The member may stand under the builtin index or under the name's mapped id; the second is
    // tried when the first is not in the map.
    if (!object->members->Find(id)) {
        id = Variable_FindSlot(object, name);
        if (id < 0 || !object->members->Find(id))
            return false;
    }
    // The cell pointer is taken before the entry goes. The value is released and the entry removed
    // before the cell returns to the pool, so the map does not keep pointing at a pooled cell.
    RValue* cell = object->members->Find(id)->value;
    RValue_Free(cell);
    RValue_SetUndefined(cell);
    object->members->Remove(id);
    RValuePool_ReturnCell(cell, nullptr);
    return true;
}
