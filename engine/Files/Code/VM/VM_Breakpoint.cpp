/*
 * Keeps the debugger's table of bytecode words to patch, along with small helpers for callable
 * values, string records and saved globals. Setting a breakpoint only records the address and the
 * word found there; ApplyAll later writes the break word into the code and RestoreAll puts the
 * saved words back. Dropping a record does not write its word back, so a patched word has to be
 * restored while its record still exists.
 */
#include "Files/Code/VM/VM_Breakpoint.h"

#include <cstring>

#include "Files/Code/CallStack.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Script/Script.h"
#include "Platform/MemoryManager.h"

// The records start zeroed, and a null address is not the unused mark. Set therefore finds no free
// slot until ClearAll or ResetAll has run.
VMBreakpoint g_VMBreakpoints[VM_BREAKPOINT_COUNT];
uint8_t g_VMBreakpointsOff = 0;
int32_t g_VMDebugInstructionCount = 0;
VMStepRequest g_VMStep = {-1, nullptr, -1, 0};
uint8_t g_VMBreakRequest = 0;
int64_t g_VMLastPollTime = 0;
uint32_t* const VM_BREAKPOINT_UNUSED = reinterpret_cast<uint32_t*>(uintptr_t(0xFFFFFFFFu));

namespace {

void FreeRecord(VMBreakpoint* record)
{
    MemoryManager_Free(record->condition);
    *record = {0, VM_BREAKPOINT_UNUSED, 0, nullptr};
}

// Null stands for no condition. The copy is exactly length bytes, with no terminator added.
uint8_t* CopyCondition(int32_t length, const uint8_t* condition)
{
    if (length <= 0 || !condition)
        return nullptr;
    auto* copy = static_cast<uint8_t*>(LX_ALLOC(uint64_t(length), false));
    memcpy(copy, condition, size_t(length));
    return copy;
}

}  // namespace

void VMBreakpoint_ClearAll()
{
    for (VMBreakpoint& record : g_VMBreakpoints)
        FreeRecord(&record);
}

void VMBreakpoint_ResetAll()
{
    VMBreakpoint_ClearAll();
    g_VMDebugInstructionCount = 0;
}

// An address already in the table keeps its record and its old condition. When no slot is free the
// request is dropped silently. The word at the address is read here, so it must still be the
// original instruction.
void VMBreakpoint_Set(uint32_t* address, int32_t conditionLength, const uint8_t* condition)
{
    VMBreakpoint* free = nullptr;
    for (VMBreakpoint& record : g_VMBreakpoints) {
        if (record.address == address)
            return;
        if (!free && record.address == VM_BREAKPOINT_UNUSED)
            free = &record;
    }
    if (!free)
        return;
    uint8_t* copy = CopyCondition(conditionLength, condition);
    *free = {*address, address, copy ? conditionLength : 0, copy};
}

void VMBreakpoint_Remove(uint32_t* address)
{
    for (VMBreakpoint& record : g_VMBreakpoints) {
        if (record.address == address) {
            FreeRecord(&record);
            return;
        }
    }
}

const VMBreakpoint* VMBreakpoint_Find(const uint32_t* address)
{
    for (const VMBreakpoint& record : g_VMBreakpoints) {
        if (record.address == address)
            return &record;
    }
    return nullptr;
}

void VMBreakpoint_ApplyAll()
{
    if (g_VMBreakpointsOff)
        return;
    for (VMBreakpoint& record : g_VMBreakpoints) {
        // Besides the unused mark, a null address is skipped too, as in a record that was never
        // set up.
        if (record.address != VM_BREAKPOINT_UNUSED && record.address)
            *record.address = 0xFFFF0000u;
    }
}

// The off flag is not consulted here, so words patched before it was set still get their original
// content back.
void VMBreakpoint_RestoreAll()
{
    for (int32_t i = VM_BREAKPOINT_COUNT - 1; i >= 0; --i) {
        const VMBreakpoint& record = g_VMBreakpoints[i];
        if (record.address != VM_BREAKPOINT_UNUSED && record.address)
            *record.address = record.savedWord;
    }
}

bool Value_ToCallable(const RValue* value, CallableTarget* target)
{
    *target = {nullptr, -1, -1};
    const uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_OBJECT) {
        if (!value->obj || !value->obj->IsMethod())
            return false;
        target->method = value->obj;
        return true;
    }
    if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL)
        return false;
    // Builtin indices start at 0 and are tried first; script numbers start at
    // FUNCTION_ID_SCRIPT_BASE and are stored with that base taken off. A number in neither range,
    // or one without a script, is refused.
    const int32_t n = RValue_GetInt32(value);
    if (n >= 0 && n < g_FunctionCount) {
        target->builtin = n;
        return true;
    }
    if (n >= FUNCTION_ID_SCRIPT_BASE && Script_Get(n - FUNCTION_ID_SCRIPT_BASE)) {
        target->script = n - FUNCTION_ID_SCRIPT_BASE;
        return true;
    }
    return false;
}

// One byte more than n is allocated for the terminator. The length is already set to n, so the
// caller has to fill the text.
void RefString_NewWithCapacity(RefString* record, int32_t n)
{
    record->text = static_cast<char*>(Code_Alloc(uint64_t(n) + 1));
    record->length = n;
    record->refCount = 1;
    record->walkChar = 0;
    record->walkByte = 0;
    record->walkKind = 0;
}

// The destination is taken as raw memory: its old content is overwritten without a release.
// Strings and arrays gain a reference.
void RValue_CopyConstruct(RValue* destination, const RValue* source)
{
    destination->v64 = 0;
    destination->flags = source->flags;
    destination->kind = source->kind;
    switch (RValue_Kind(source)) {
    case VALUE_STRING:
        destination->str = source->str;
        if (source->str)
            RefString_AddRef(source->str);
        return;
    case VALUE_ARRAY:
        destination->arr = source->arr;
        if (source->arr) {
            Array_AddRef(source->arr);
            Array_SetOwnerIfNone(source->arr);
            // The new array reference is reported to the collector with the current top root as
            // its parent; without such a root there is nothing to report.
            if (VXObjectBase* parent = GCRoot_Top())
                GC_WriteBarrier(parent, source->arr);
        }
        return;
    case VALUE_OBJECT:
        destination->obj = source->obj;
        if (VXObjectBase* parent = GCRoot_Top(); parent && source->obj)
            GC_WriteBarrier(parent, source->obj);
        return;
    default:
        destination->v64 = source->v64;
        return;
    }
}

void GC_SetCurrentSelf(VXObjectBase* const* saved)
{
    g_pCurrentSelf = *saved;
}

void CallStack_SetHead(CallStackFrame* const* saved)
{
    g_pCallStackHead = *saved;
}
