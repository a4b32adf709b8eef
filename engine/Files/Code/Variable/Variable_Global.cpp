/*
 * Reads, writes and deletes variables on the global object and along a chain of scopes that runs
 * from g_pGlobalScopeHead through prev. Looking up a cell may create it, so an unset value, not a
 * missing cell, is what marks a variable as undefined. Undefined names fall back to a builtin
 * function of the same name on reads. Variable_CreateGlobalObject has to come first: without a
 * global object the direct global read fails and the write does nothing. A separate byte array
 * holds one mark per named variable id.
 */
#include "Files/Code/Variable/Variable_Global.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"

VXObjectBase* g_pGlobalScopeHead = nullptr;
uint8_t* g_GlobalMarks = nullptr;
int32_t g_GlobalMarkCount = 0;

namespace {

// Flags of a member the first write made: enumerable, configurable, writable.
constexpr uint32_t kNewMemberFlags = FLAG_ENUMERABLE | FLAG_CONFIGURABLE | FLAG_WRITABLE;

bool VariableGlobal_IsAccessorPair(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj && value->obj->objectKind == OBJECT_KIND_ACCESSOR_PAIR;
}

// An unset global whose name is a builtin function reads as a method of it.
bool BuiltinAsMethod(int32_t id, RValue* out)
{
    int32_t function;
    if (!Function_Find(Variable_GetName(0, id), &function) || function < 0 || function >= g_FunctionCount)
        return false;
    RFunction& row = g_Functions[function];
    // A negative argc in the function row becomes 0 for the method object.
    CScriptRef* native = Function_CreateNative(row.function, row.argc < 0 ? 0 : row.argc, false);
    native->builtinRow = &row;
    out->obj = native;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    return true;
}

// Writes a member, keeping its attributes; a member the write creates gets the new-member attributes.
void WriteKeepingFlags(VXObjectBase* object, RValue* cell, const RValue* value, int32_t arrayIndex)
{
    // Both are taken before the write, which can change the cell's kind and flags. A cell that was
    // unset ends up enumerable, configurable and writable; one that was merely configurable stays
    // just that.
    const bool wasUnset = RValue_Kind(cell) == VALUE_UNSET;
    const uint32_t flags = cell->flags;
    RValue_SetIndexed(cell, value, object, arrayIndex);
    RValue_SetMemberFlags(cell, wasUnset ? kNewMemberFlags : flags);
}

}  // namespace

VXObjectBase* Variable_CreateGlobalObject(int32_t slotCount)
{
    // The last argument asks for no slot array, so the members are kept in the map and looked up
    // by id.
    VXObjectBase* global = VXObjectBase_Alloc(slotCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // The engine's roots (GC_AddRoot) live in this container: the collector
    // reaches them through the global object. Roots made before the load
    // stay in it.
    GCObjectContainer* container = g_pGlobalContainer;
    if (container) {
        // A container older than the global object moves to that object's generation, whose index
        // range has to be widened to take in the container's table index.
        container->generation = global->generation;
        GCGen_WidenRange(&g_GC.generations[container->generation], container->tableIndex);
    } else {
        container = new GCObjectContainer();
    }
    g_pGlobalContainer = container;
    global->AddObject("ObjectContainer", container, FLAG_CONFIGURABLE | FLAG_WRITABLE);
    // The container may already hold roots from before the load. Each gets a barrier now that the
    // container's generation may have changed.
    for (auto& entry : *container->set)
        GC_WriteBarrier(container, entry.key);
    // A null prev ends the scope chain, so at this point the global object is its only scope.
    global->prev = nullptr;
    g_pGlobalObject = global;
    g_pGlobalScopeHead = global;
    return global;
}

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow)
{
    VXObjectBase* global = g_pGlobalObject;
    if (!global || global->slotCount == 0)
        return false;
    RValue* cell = global->FindOrAllocMember(id);
    // Whatever else the cell held is given up for an empty array: a global holding 5 that is
    // fetched for an indexed write loses the 5.
    if (forWrite && RValue_Kind(cell) != VALUE_ARRAY) {
        RValue_Free(cell);
        cell->arr = Array_Create();
        cell->flags = 0;
        cell->kind = VALUE_ARRAY;
        GC_WriteBarrier(global, cell->arr);
    }
    const bool found = RValue_GetIndexed(out, cell, global, arrayIndex, forWrite, grow);
    // An unset result counts as undefined whatever RValue_GetIndexed returned, so the builtin
    // function lookup decides the return value.
    if (RValue_Kind(out) == VALUE_UNSET)
        return BuiltinAsMethod(id, out);
    return found;
}

void Variable_SetGlobal(int32_t id, int32_t arrayIndex, const RValue* value)
{
    VXObjectBase* global = g_pGlobalObject;
    if (!global)
        return;
    // Holds the global object as a root while the cell is made and written.
    GCRootScope root(global);
    if (global->slotCount != 0)
        WriteKeepingFlags(global, global->FindOrAllocMember(id), value, arrayIndex);
}

bool Variable_GetInScope(int32_t id, int32_t arrayIndex, RValue* out)
{
    RValue_SetUnset(out);
    for (VXObjectBase* scope = g_pGlobalScopeHead; scope; scope = scope->prev) {
        if (scope->slotCount == 0)
            continue;
        RValue_GetIndexed(out, scope->FindOrAllocMember(id), scope, arrayIndex, false, false);
        // A variable that exists but is unset does not stop the search; an outer scope can still
        // supply the value.
        if (RValue_Kind(out) == VALUE_UNSET)
            continue;
        if (VariableGlobal_IsAccessorPair(out)) {
            // The pair is copied out first because out is also where the getter's result goes. The
            // read counts as found even if the getter leaves out unset.
            RValue accessor = *out;
            RValue_SetUnset(out);
            JS_CallGetter(scope, out, &accessor);
        }
        return true;
    }
    return BuiltinAsMethod(id, out);
}

void Variable_SetInScope(int32_t id, int32_t arrayIndex, const RValue* value)
{
    VXObjectBase* target = nullptr;
    RValue* cell = nullptr;
    // The innermost scope with a set value takes the write; if there is none, the variable is made
    // in the head scope. With x set only in the global object, a write to x changes it there,
    // while an unknown y appears in the head.
    for (VXObjectBase* scope = g_pGlobalScopeHead; scope && !target; scope = scope->prev) {
        if (scope->slotCount == 0)
            continue;
        RValue* member = scope->FindOrAllocMember(id);
        if (RValue_Kind(member) != VALUE_UNSET) {
            target = scope;
            cell = member;
        }
    }
    if (!target) {
        target = g_pGlobalScopeHead;
        if (!target || target->slotCount == 0)
            return;
        cell = target->FindOrAllocMember(id);
    }
    GCRootScope root(target);
    // An accessor pair is called, not overwritten, so the member and its attributes survive the
    // assignment.
    if (VariableGlobal_IsAccessorPair(cell)) {
        RValue written = *value;
        JS_CallSetter(target, &written, cell);
        return;
    }
    WriteKeepingFlags(target, cell, value, arrayIndex);
}

// Acts on the first scope where the variable is set and goes no further, so a variable of the same
// name further out becomes visible again. Returns false just for a member that is not
// configurable; a name set nowhere counts as deleted.
bool Variable_DeleteInScope(int32_t id, int32_t arrayIndex)
{
    for (VXObjectBase* scope = g_pGlobalScopeHead; scope; scope = scope->prev) {
        if (scope->slotCount == 0)
            continue;
        RValue* cell = scope->FindOrAllocMember(id);
        if (RValue_Kind(cell) == VALUE_UNSET)
            continue;
        if (!(cell->flags & FLAG_CONFIGURABLE))
            return false;
        // The cell itself stays in the scope. Once it is unset, lookups pass over it and the next
        // write gives it the attributes of a new member.
        RValue unset;
        RValue_SetUnset(&unset);
        RValue_SetIndexed(cell, &unset, scope, arrayIndex);
        return true;
    }
    return true;
}

void Variable_InitGlobalMarks()
{
    MemoryManager_Free(g_GlobalMarks);
    g_GlobalMarks = static_cast<uint8_t*>(LX_ALLOC(GLOBAL_MARK_COUNT, true));
    g_GlobalMarkCount = GLOBAL_MARK_COUNT;
}

bool Variable_IsGlobalMarked(int32_t id)
{
    // Widened to 64 bits so that a very low id cannot wrap around in the subtraction. Id 100007
    // gives index 7; builtin ids come out negative and are never marked.
    const int64_t index = int64_t(id) - VARIABLE_ID_BASE;
    return g_GlobalMarks && index >= 0 && index < g_GlobalMarkCount && g_GlobalMarks[index] != 0;
}

void Variable_FreeGlobalMarks()
{
    MemoryManager_Free(g_GlobalMarks);
    // With the null pointer and zero count, Variable_IsGlobalMarked answers false until the marks
    // are made again.
    g_GlobalMarks = nullptr;
    g_GlobalMarkCount = 0;
}
