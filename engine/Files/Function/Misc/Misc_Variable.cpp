// The variable_ builtins: globals, instance variables and struct members by
// name. The instance and struct forms share one body: a struct value is the
// target itself, anything else a target number whose first instance is used.
#include <cstring>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Named.h"
#include "Files/Function/Misc/Misc_Rows.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/InstanceTarget.h"
#include "Platform/ErrorPrint.h"

namespace {

// The pointer is borrowed from the value, with no reference taken; any kind other than an object
// gives null.
VXObjectBase* StructOfValue(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT ? value->obj : nullptr;
}

// The struct test comes first because a struct has no target number to convert. The result can be
// null when a number matches no instance, so callers that use the object themselves test it.
VXObjectBase* VariableTarget(VXObjectBase* self, VXObjectBase* other, RValue* args)
{
    if (VXObjectBase* object = StructOfValue(&args[0]))
        return object;
    return Instance_FirstOfTarget(self, other, Arg_GetInt32(args, 0));
}

// An object that is not an instance has no live state to ask about and passes; an instance passes
// only while it is live.
bool IsAliveOrStruct(VXObjectBase* object)
{
    const CInstance* instance = Instance_FromObject(object);
    return !instance || instance->IsLive();
}

// Built-in instance variables take the ids from 0 up to, but not including,
// g_BuiltinInstanceVariableCount. The global get and set use this to leave such names alone on the
// global object.
bool IsGlobalInstanceBuiltin(int32_t id)
{
    return id >= 0 && id < g_BuiltinInstanceVariableCount;
}

// Writes value under the name; the old value goes to previous when asked.
void WriteNamed(VXObjectBase* self, VXObjectBase* other, RValue* args, RValue* previous)
{
    // The name is read and checked before the target is looked up, so an internal name is reported
    // even when there is no target.
    const char* name = Arg_GetString(args, 1);
    if (strncmp(name, "@@", 2) == 0)
        Error_Print("illegal to use internal names (names that start with @@)");
    VXObjectBase* object = VariableTarget(self, other, args);
    if (!object)
        return;
    // The id is asked for only once a target is found, so a write that goes nowhere does not look
    // the name up for writing.
    Variable_WriteNamed(object, Variable_IdForWrite(name), &args[2], previous);
}

void F_VariableGlobalExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Variable_IdForRead(Arg_GetString(args, 0));
    bool set = false;
    if (id >= 0 && g_pGlobalObject) {
        // The value is fetched only to see its kind: a variable that is there but unset counts as
        // missing. The local copy is released afterwards, whatever the read put in it.
        RValue value;
        set = Variable_GetOnObject(g_pGlobalObject, id, ARRAY_INDEX_NO_INDEX, &value, false, false) &&
            RValue_Kind(&value) != VALUE_UNSET;
        RValue_Free(&value);
    }
    Result_SetBool(result, set);
}

void F_VariableGlobalGet(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Variable_IdForRead(Arg_GetString(args, 0));
    // On these early returns the result keeps what it held on entry; nothing is written to it.
    if (id < 0 || IsGlobalInstanceBuiltin(id) || !g_pGlobalObject)
        return;
    Variable_ReadNamed(g_pGlobalObject, id, &result);
}

void F_VariableGlobalSet(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Variable_IdForWrite(Arg_GetString(args, 0));
    // A name that belongs to a built-in instance variable is ignored without a message, as is a
    // write with no global object.
    if (IsGlobalInstanceBuiltin(id) || !g_pGlobalObject)
        return;
    Variable_SetOnObject(g_pGlobalObject, id, ARRAY_INDEX_NO_INDEX, &args[1]);
}

// Unlike get and set, which use the first instance, this walks the instances of a target number
// until one has the variable. If only the third of three live instances holds it, the answer is
// true.
void F_VariableExists(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    const char* name = Arg_GetString(args, 1);
    const int32_t id = Variable_IdForRead(name);
    // False is set up front, so an unknown name, an empty target and a walk that finds nothing all
    // end with the same answer.
    Result_SetBool(result, false);
    if (id < 0)
        return;
    if (VXObjectBase* object = StructOfValue(&args[0])) {
        Result_SetBool(result, VXObjectBase_HasVariable(object, id, name));
        return;
    }
    InstanceIterator it;
    InstanceIterator_Begin(&it, Arg_GetInt32(args, 0), self, other, false);
    for (VXObjectBase* object = InstanceIterator_Get(&it); object;
         InstanceIterator_Next(&it), object = InstanceIterator_Get(&it)) {
        // Instances that are no longer live are passed over, so a variable left on one does not
        // count.
        if (IsAliveOrStruct(object) && VXObjectBase_HasVariable(object, id, name)) {
            Result_SetBool(result, true);
            return;
        }
    }
}

void F_VariableGet(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    const int32_t id = Variable_IdForRead(Arg_GetString(args, 1));
    VXObjectBase* object = VariableTarget(self, other, args);
    // With an unknown name or no target the result is left as it came in.
    if (id >= 0 && object)
        Variable_ReadNamed(object, id, &result);
}

void F_VariableSet(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    // No previous value is asked for, so the old one is not handed back.
    WriteNamed(self, other, args, nullptr);
}

void F_VariableGetNames(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Variable_ListNames(VariableTarget(self, other, args), &result);
}

void F_VariableNamesCount(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    const VXObjectBase* object = VariableTarget(self, other, args);
    // A missing target gives -1, which keeps it apart from a target with no names, whose count is
    // 0.
    Result_SetReal(result, object ? Variable_CountNames(object) : -1.0);
}

// Gives back the value just written, where the post form gives the one it replaced. If a member
// holds 4 and 5 is written, pre returns 5 and post returns 4. Pre returns its argument even when
// there was no target to write to.
void F_VariableStructSetPre(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    WriteNamed(self, other, args, nullptr);
    RValue_Copy(&result, &args[2]);
}

void F_VariableStructSetPost(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    // The result itself is the place for the old value, so with no target it stays untouched.
    WriteNamed(self, other, args, &result);
}

void F_VariableStructRemove(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    const char* name = Arg_GetString(args, 1);
    // A missing target makes the call do nothing.
    if (VXObjectBase* object = VariableTarget(self, other, args))
        Variable_StructRemove(object, name);
}

// The instance and struct forms of exists, get, set, get_names and names_count point at the same
// functions, so a change to one body changes both.
const BuiltinRow kMiscVariableRows[] = {
    {"variable_global_exists", F_VariableGlobalExists, 1, 0},
    {"variable_global_get", F_VariableGlobalGet, 1, 0},
    {"variable_global_set", F_VariableGlobalSet, 2, 0},
    {"variable_instance_exists", F_VariableExists, 2, 0},
    {"variable_instance_get", F_VariableGet, 2, 0},
    {"variable_instance_set", F_VariableSet, 3, 0},
    {"variable_instance_get_names", F_VariableGetNames, 1, 0},
    {"variable_instance_names_count", F_VariableNamesCount, 1, 0},
    {"variable_struct_exists", F_VariableExists, 2, 0},
    {"variable_struct_get", F_VariableGet, 2, 0},
    {"variable_struct_set", F_VariableSet, 3, 0},
    {"variable_struct_set_pre", F_VariableStructSetPre, 3, 0},
    {"variable_struct_set_post", F_VariableStructSetPost, 3, 0},
    {"variable_struct_get_names", F_VariableGetNames, 1, 0},
    {"variable_struct_names_count", F_VariableNamesCount, 1, 0},
    {"variable_struct_remove", F_VariableStructRemove, 2, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MiscVariableRows = kMiscVariableRows;
