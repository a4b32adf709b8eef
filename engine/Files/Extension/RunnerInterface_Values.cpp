/*
 * Lets extension libraries read script values and build arrays and structs from them. A library
 * makes a struct with RunnerInterface_StructCreate and then adds members by name. The struct
 * functions find the object through one helper, so a null or non-object value makes the add
 * functions do nothing and the read functions return null or 0. Array access works in the context
 * of the current self object.
 */
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Extension/RunnerInterface_Adapters.h"
#include "Platform/ErrorPrint.h"

namespace {

// The object of a struct value, or null.
VXObjectBase* RunnerInterfaceValues_StructOf(const RValue* value)
{
    return value && RValue_Kind(value) == VALUE_OBJECT ? value->obj : nullptr;
}

}  // namespace

double RunnerInterface_ValueReal(const RValue* value)
{
    // A real is read directly; the other kinds go through the conversion.
    return RValue_Kind(value) == VALUE_REAL ? value->real : RValue_GetReal(value);
}

void RunnerInterface_ValueFree(RValue* value)
{
    RValue_Free(value);
    // Leaves an undefined value behind, so that the caller's variable no longer refers to what was
    // released.
    RValue_SetUndefined(value);
}

void RunnerInterface_ArraySetEntry(RValue* array, int index, const RValue* value)
{
    RValue_SetIndexed(array, value, g_pCurrentSelf, index);
}

bool RunnerInterface_ArrayGetEntry(RValue* array, int index, RValue* result)
{
    return RValue_GetIndexed(result, array, g_pCurrentSelf, index, false, false);
}

void RunnerInterface_ArrayFromReals(RValue* result, int count, const double* values)
{
    // The engine function takes the values before the count, the reverse of the table entry.
    Array_CreateFromReals(*result, values, count);
}

void RunnerInterface_StructCreate(RValue* value)
{
    VXObjectBase* object = VXObjectBase_Alloc(g_VarInstanceCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->SetupAsStruct();
    // The fields are written without reading the old ones, so the value may be uninitialised
    // memory. One that still holds something must go through RunnerInterface_ValueFree first.
    value->obj = object;
    value->flags = 0;
    value->kind = VALUE_OBJECT;
}

void RunnerInterface_StructAddBool(RValue* value, const char* name, bool member)
{
    // A value that is not a struct is skipped without a message, here and in the other add
    // functions, so the library has to check the kind itself if it matters.
    if (VXObjectBase* object = RunnerInterfaceValues_StructOf(value))
        object->AddBool(name, member, 0);
}

void RunnerInterface_StructAddReal(RValue* value, const char* name, double member)
{
    if (VXObjectBase* object = RunnerInterfaceValues_StructOf(value))
        object->AddReal(name, member, 0);
}

void RunnerInterface_StructAddInt(RValue* value, const char* name, int member)
{
    if (VXObjectBase* object = RunnerInterfaceValues_StructOf(value))
        object->AddInt(name, member, 0);
}

void RunnerInterface_StructAddValue(RValue* value, const char* name, const RValue* member)
{
    if (VXObjectBase* object = RunnerInterfaceValues_StructOf(value))
        object->AddRValue(name, member, 0);
}

void RunnerInterface_StructAddString(RValue* value, const char* name, const char* member)
{
    if (VXObjectBase* object = RunnerInterfaceValues_StructOf(value))
        object->AddString(name, member, 0);
}

void RunnerInterface_StructAddInt64(RValue* value, const char* name, int64_t member)
{
    if (VXObjectBase* object = RunnerInterfaceValues_StructOf(value))
        object->AddInt64(name, member, 0);
}

RValue* RunnerInterface_StructGetMember(RValue* value, const char* name)
{
    VXObjectBase* object = RunnerInterfaceValues_StructOf(value);
    return object ? VXObjectBase_GetMemberByName(object, name) : nullptr;
}

int RunnerInterface_StructGetKeys(RValue* value, const char** names, int* count)
{
    // Without a count the capacity is 0 and names is never written, so a caller can pass null for
    // both to learn just the number of members.
    const int capacity = count ? *count : 0;
    const VXObjectBase* object = RunnerInterfaceValues_StructOf(value);
    if (!object || !object->members) {
        if (count)
            *count = 0;
        return 0;
    }
    int stored = 0;
    for (const auto& entry : *object->members) {
        // Members beyond the capacity are left out but still counted in the result: 5 members and
        // a capacity of 3 store 3 names, set *count to 3 and return 5. The name pointers are
        // stored as Variable_GetName gives them, not copied.
        if (stored < capacity)
            names[stored++] = Variable_GetName(0, entry.key);
    }
    if (count)
        *count = stored;
    return object->members->count;
}

RValue* RunnerInterface_ArgStruct(RValue* args, int index)
{
    if (RValue_Kind(&args[index]) == VALUE_OBJECT)
        return &args[index];
    // The message counts arguments from 1, so index 0 is reported as argument 1. The name falls
    // back to a fixed text when no builtin is current.
    Error_Print("%s argument %d incorrect type (%s) expecting a struct (object)",
                g_pCurrentBuiltin ? g_pCurrentBuiltin->name : "<unknown>", index + 1, RValue_KindName(&args[index]));
    return nullptr;
}
