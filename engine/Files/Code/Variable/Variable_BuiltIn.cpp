/*
 * Holds a table of builtin variables, indexed in order of registration, with a hash map from name
 * to index, and reads and writes variables on one object. Ids below the instance count go straight
 * to a table row when the object is an instance; other ids name member cells. A read tries the
 * object, then its prototype, then the statics of the running code. A write first passes the
 * rollback rules, then goes to a builtin setter, an inherited property or the object's own cell.
 * Rows have to be registered before they can be found or read.
 */
#include "Files/Code/Variable/Variable_BuiltIn.h"

#include <cstring>

#include "Files/Code/Code.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/RuntimeServices.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Lumbrix/FrameState.h"
#include "Platform/ErrorPrint.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

BuiltinVariableRecord g_BuiltinVariables[BUILTIN_VARIABLE_MAX];
int32_t g_BuiltinVariableCount = 0;
int32_t g_BuiltinInstanceVariableCount = 0;
bool g_VariableNotFound = false;

namespace {

constexpr int32_t kBuiltInNameMapCapacity = 128;

// Keyed by the records' own copies of the names, so that lookups can compare texts.
CHashMap<const char*, int32_t>* g_BuiltinNames;

CHashMap<const char*, int32_t>* BuiltinNames()
{
    if (!g_BuiltinNames)
        g_BuiltinNames = new CHashMap<const char*, int32_t>(kBuiltInNameMapCapacity);
    return g_BuiltinNames;
}

// Builtin ids are table indexes. With an instance count of 40, id 12 on an instance means row 12,
// while id 45, or id 12 on a struct, is an ordinary member. While the count is still 0 no id
// qualifies.
bool IsInstanceBuiltin(const VXObjectBase* object, int32_t id)
{
    return id >= 0 && id <= 9999 && object->objectKind == OBJECT_KIND_INSTANCE && id < g_BuiltinInstanceVariableCount;
}

// The member cell of an id in the object, without creating it.
RValue* FindCell(VXObjectBase* object, int32_t id)
{
    // An object with a slot array uses the id as an index and never falls back to the member map.
    // An id outside the array is simply not found.
    if (object->slots)
        return id >= 0 && id < object->slotCount ? &object->slots[id] : nullptr;
    return object->FindMember(id);
}

// The static struct of the code the interpreter runs, when it has one; none
// is made here.
VXObjectBase* RunningStatics()
{
    const VMState* state = g_pCurrentVMState;
    return state && state->frame && state->frame->code ? state->frame->code->staticStruct : nullptr;
}

// The rollback rules of managed instances: false, after the report, when the
// write must not happen.
bool ManagedWriteAllowed(const VXObjectBase* object, int32_t id, const RValue* value)
{
    // A null name means the rules do not apply to this object, so the write goes ahead unchecked.
    const char* objectName = g_RuntimeServices.managedObjectName(object);
    if (!objectName)
        return true;
    if (Rollback_ReadOnlyDepth > 0) {
        Error_Print("Writing to variable '%s' in managed object '%s' which is read-only. %s", Variable_GetName(-1, id),
                    objectName, Rollback_ReadOnlyReason);
        return false;
    }
    if (const char* referenced = g_RuntimeServices.unmanagedReferenceName(value)) {
        Error_Print("Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.", referenced,
                    Variable_GetName(-1, id), objectName);
        return false;
    }
    return true;
}

}  // namespace

void Variable_BuiltIn_Clear()
{
    // The map's keys point at the records' name strings, so the map goes before those strings are
    // freed.
    delete g_BuiltinNames;
    g_BuiltinNames = new CHashMap<const char*, int32_t>(kBuiltInNameMapCapacity);
    for (BuiltinVariableRecord& record : g_BuiltinVariables) {
        MemoryManager_Free(record.name);
        record = {};
    }
    g_BuiltinVariableCount = 0;
    g_BuiltinInstanceVariableCount = 0;
}

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter, bool)
{
    // A full table drops the new variable after the message; the rows already there stay as they
    // are.
    if (g_BuiltinVariableCount == BUILTIN_VARIABLE_MAX) {
        g_RuntimeServices.messageBox("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableRecord& record = g_BuiltinVariables[g_BuiltinVariableCount];
    MemoryManager_Free(record.name);
    record.name = String_Duplicate(name);
    record.getter = getter;
    record.setter = setter;
    // The setter alone decides whether the variable can be written; the last parameter has no
    // influence.
    record.writable = setter != nullptr;
    // The key has to be the record's own copy, because the caller's string may not live as long as
    // the map. With three rows present the new name maps to index 3.
    BuiltinNames()->Insert(record.name, g_BuiltinVariableCount);
    ++g_BuiltinVariableCount;
}

int32_t Variable_BuiltIn_Find(const char* name)
{
    // The map compares the texts too: two names that share a hash stay apart.
    const auto* entry = BuiltinNames()->Find(name);
    return entry ? entry->value : -1;
}

const char* Variable_BuiltIn_GetName(int32_t index)
{
    if (index < 0 || index >= g_BuiltinVariableCount)
        return "<unknown built-in variable>";
    return g_BuiltinVariables[index].name;
}

bool Variable_BuiltIn_Get(VXObjectBase* self, int32_t index, int32_t arrayIndex, RValue* out)
{
    // Done before the range check, so a caller that gets false still finds a defined, unset value.
    RValue_SetUnset(out);
    // Only registered rows have a getter.
    if (index < 0 || index >= g_BuiltinVariableCount)
        return false;
    return g_BuiltinVariables[index].getter(self, arrayIndex, out);
}

void Variable_BuiltIn_Free()
{
    for (BuiltinVariableRecord& record : g_BuiltinVariables) {
        MemoryManager_Free(record.name);
        record = {};
    }
    g_BuiltinVariableCount = 0;
    g_BuiltinInstanceVariableCount = 0;
    delete g_BuiltinNames;
    // Null rather than an empty map, unlike after Variable_BuiltIn_Clear; BuiltinNames makes a new
    // one on the next use.
    g_BuiltinNames = nullptr;
    Variable_FreeGlobalMarks();
}

bool Variable_GetOnObject(VXObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow)
{
    RValue_SetUnset(out);
    if (IsInstanceBuiltin(object, id))
        return g_BuiltinVariables[id].getter(object, arrayIndex, out);
    RValue* cell = FindCell(object, id);
    // g_pCurrentVariableContainer names the object that owns the cell for the length of
    // RValue_GetIndexed, and is null again on return. The object passed to that call stays the one
    // that was asked, even when the cell was inherited.
    g_pCurrentVariableContainer = object;
    // Just one step up: the prototype's own prototype is not searched.
    if (!cell && object->prototype) {
        cell = FindCell(object->prototype, id);
        g_pCurrentVariableContainer = object->prototype;
    }
    if (!cell) {
        if (VXObjectBase* statics = RunningStatics()) {
            cell = FindCell(statics, id);
            g_pCurrentVariableContainer = statics;
        }
    }
    if (!cell) {
        if (!forWrite) {
            g_pCurrentVariableContainer = nullptr;
            return false;
        }
        // A read on behalf of an indexed write needs an array to write into. When nothing was
        // found anywhere, the object itself gets an empty one, not its prototype or the statics.
        // The barrier tells the collector of the new reference.
        cell = object->GetSlot(id);
        RValue_Free(cell);
        cell->arr = Array_Create();
        cell->flags = 0;
        cell->kind = VALUE_ARRAY;
        GC_WriteBarrier(object, cell->arr);
        g_pCurrentVariableContainer = object;
    }
    const bool found = RValue_GetIndexed(out, cell, object, arrayIndex, forWrite, grow);
    g_pCurrentVariableContainer = nullptr;
    return found;
}

bool Variable_SetOnObject(VXObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value)
{
    // A refused write counts as done: the caller goes on.
    if (Rollback_ManagedObjects && (object->flags & OBJECT_FLAG_MANAGED) && !ManagedWriteAllowed(object, id, value))
        return true;
    if (IsInstanceBuiltin(object, id)) {
        const BuiltinVariableRecord& record = g_BuiltinVariables[id];
        if (record.writable)
            return record.setter(object, arrayIndex, value);
        Error_Print("unable to set built in variable %s\n", record.name);
        return false;
    }
    // Keeps the object rooted while its cell is created and written.
    GCRootScope root(object);
    RValue* cell = FindCell(object, id);
    // An inherited property receives the write, with this object as its target. Any other
    // inherited value is left alone and hidden by a cell of the object's own: if the prototype
    // holds 5 and 7 is written here, the prototype still holds 5. Statics, which a read does
    // consult, are not looked at.
    if (!cell && object->prototype) {
        RValue* inherited = FindCell(object->prototype, id);
        if (inherited && RValue_Kind(inherited) == VALUE_OBJECT && inherited->obj &&
            inherited->obj->objectKind == OBJECT_KIND_PROPERTY) {
            RValue_SetIndexed(inherited, value, object, arrayIndex);
            return true;
        }
    }
    if (!cell)
        cell = object->GetSlot(id);
    RValue_SetIndexed(cell, value, object, arrayIndex);
    return true;
}
