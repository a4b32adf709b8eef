// The extended opcodes behind 0xFF: array index checks and element
// references, the array owner, static initialisation, and the breakpoint.
#include "Files/Code/Code.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSRuntime.h"
#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/Code/VM/VM_ElementReference.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/ErrorPrint.h"

RefDynamicArrayOfRValue* g_pSavedArrayContainer = nullptr;

namespace {

// An array value, or the cell a reference names (followed once) in its
// array's block as it now stands, null with the index error recorded where
// the array no longer reaches it. A script's pointer value is no reference:
// it is a value like any other.
RValue* ArrayCell(RValue* value)
{
    if (!VMElement_NamesArray(value))
        return value;
    RValue* cell = VMElement_Cell(value);
    if (!cell) {
        g_ArrayIndexError.failed = true;
        g_ArrayIndexError.index = VMElement_Index(value);
        g_ArrayIndexError.length = VMElement_Array(value)->length;
    }
    return cell;
}

void ReportIndexError()
{
    if (g_ArrayIndexError.failed)
        Error_Print("Variable Index [%d] out of range [%d]", g_ArrayIndexError.index, g_ArrayIndexError.length);
}

uint8_t* PushArrayElement(uint8_t* sp, VMState* state)
{
    const int32_t index = VM_Load<int32_t>(sp);
    sp += 4;
    RValue* slot = VM_Value(sp);
    RValue container = *slot;
    g_ArrayIndexError.failed = false;
    RValue* source = ArrayCell(&container);
    RValue result;
    RValue_SetReal(&result, 0.0);
    const bool ok = source && RValue_GetIndexed(&result, source, state->frame->self, index, false, false);
    RValue_Free(&container);
    *slot = result;
    if (!ok)
        ReportIndexError();
    return sp;
}

uint8_t* PopArrayElement(uint8_t* sp, VMState* state)
{
    const int32_t index = VM_Load<int32_t>(sp);
    RValue* reference = VM_Value(sp + 4);
    RValue* value = VM_Value(sp + 20);
    return VM_ReleasingOnError(sp + 20, VT_VAR, [&]() {
        if (!VMElement_Is(reference)) {
            VM_Error(state, "Array setup incorrect");
        } else {
            g_ArrayIndexError.failed = false;
            // The cell is taken now, after the index was computed.
            RValue* cell = ArrayCell(reference);
            if (cell) {
                GCRootScope root(VMElement_Array(reference));
                RValue_SetIndexed(cell, value, state->frame->self, index);
            }
            g_pCurrentArrayContainer = nullptr;
            ReportIndexError();
        }
        RValue_Free(value);
        return sp + 36;
    });
}

uint8_t* PushArrayCell(uint8_t* sp, VMState* state)
{
    const int32_t index = VM_Load<int32_t>(sp);
    sp += 4;
    g_ArrayIndexError.failed = false;
    RValue* cell = ArrayCell(VM_Value(sp));
    if (!cell) {
        ReportIndexError();
        return sp;
    }
    if (RValue_Kind(cell) != VALUE_ARRAY || !cell->arr) {
        VM_Error(state, "variable is not an array");
        return sp;
    }
    RefDynamicArrayOfRValue* array = cell->arr;
    Array_SetOwnerIfNone(array);
    // No array reaches past the largest index, nor past what memory holds.
    if (index < 0 || (index >= array->length && (index == INT32_MAX || !Array_Resize(array, index + 1)))) {
        Error_Print("Variable Index [%d] out of range [%d]", index, array->length);
        // What goes on stands where a reference does, and is copied as one.
        VMElement_Hold(VM_Value(sp));
        return sp;
    }
    RValue* element = Array_GetItemPtr(array, index);
    if (RValue_Kind(element) != VALUE_ARRAY) {
        RValue_Free(element);
        element->arr = Array_Create();
        Array_AddRef(element->arr);
        element->flags = 0;
        element->kind = VALUE_ARRAY;
        GC_WriteBarrier(array, element->arr);
    }
    RValue* slot = VM_Value(sp);
    RValue_Free(slot);
    VMElement_Set(slot, array, index);
    g_pCurrentArrayContainer = array;
    return sp;
}

// The member that marks a static struct as initialised, resolved on first use.
int32_t StaticInitialisedSlot()
{
    if (g_StaticInitialisedSlot < 0)
        g_StaticInitialisedSlot = Variable_FindOrAllocSlot(nullptr, "__static_initialised__");
    return g_StaticInitialisedSlot;
}

VXObjectBase* StaticStruct(VMState* state)
{
    return state->frame->code ? state->frame->code->GetStaticStruct() : nullptr;
}

// Whether a break word stops: never inside the debugger's own code; always
// for first-format games and for a break without a condition; else when its
// condition holds or raises an error.
bool BreakStops(const VMState* state)
{
    if (Debug_IsEvaluating())
        return false;
    if (!g_GameVersion2)
        return true;
    const auto* word = reinterpret_cast<const uint32_t*>(state->frame->buffer->code + state->frame->pc);
    const VMBreakpoint* record = VMBreakpoint_Find(word);
    if (!record || !record->condition)
        return true;
    return Debug_BreakpointConditionHolds(record->condition, record->conditionLength);
}

// A break word: a connected debugger holds the code here when the break
// stops, then the real instruction runs with every breakpoint's word put
// back meanwhile.
uint8_t* Breakpoint(uint8_t* sp, VMState* state, bool rewind)
{
    if (rewind)
        state->frame->pc -= 4;
    {
        VMHeldBeforeInstruction held(state);
        const bool stops = BreakStops(state);
        if (stops)
            g_Profiler.SetPaused(true);
        VMBreakpoint_RestoreAll();
        if (stops && Debug_IsConnected()) {
            Debug_WaitWhilePaused();
            // The IDE may have changed the breakpoints meanwhile, which patches the words again.
            VMBreakpoint_RestoreAll();
        }
    }
    const int32_t pc = state->frame->pc;
    const uint32_t restored = VM_Load<uint32_t>(state->frame->buffer->code + pc);
    state->currentPc = pc;
    VM_Jump(state, pc);
    const VMHandler handler = state->frame->buffer->handlers[state->frame->instructionIndex++];
    state->frame->pc = pc + VM_InstructionLength(restored);
    sp = handler(restored, sp, state->frame->buffer->code + pc + 4, state);
    g_pCurrentVMState = state;
    VMBreakpoint_ApplyAll();
    return sp;
}

}  // namespace

uint8_t* VM_Extended(uint32_t, int32_t shortField, uint8_t* sp, const uint8_t*, VMState* state, bool rewind)
{
    switch (shortField) {
    case EXT_BREAK:
        return Breakpoint(sp, state, rewind);
    case EXT_CHKINDEX: {
        const int32_t index = VM_Load<int32_t>(sp);
        if (index < 0)
            VM_Error(state, "Array index must be positive");
        else if (index >= 32000)
            VM_Error(state, "Array index must be < %d", 32000);
        return sp;
    }
    case EXT_PUSHAF:
        return PushArrayElement(sp, state);
    case EXT_POPAF:
        return PopArrayElement(sp, state);
    case EXT_PUSHAC:
        return PushArrayCell(sp, state);
    case EXT_SETOWNER:
        g_pCurrentSelf = reinterpret_cast<VXObjectBase*>(intptr_t(VM_Load<int32_t>(sp)));
        return sp + 4;
    case EXT_ISSTATICOK: {
        VXObjectBase* statics = StaticStruct(state);
        const bool ok = statics && statics->FindMember(StaticInitialisedSlot());
        sp -= 4;
        VM_Store<int32_t>(sp, ok ? 1 : 0);
        return sp;
    }
    case EXT_SETSTATIC:
        if (VXObjectBase* statics = StaticStruct(state))
            RValue_SetReal(statics->FindOrAllocMember(StaticInitialisedSlot()), 1.0);
        return sp;
    case EXT_SAVEAREF:
        g_pSavedArrayContainer = g_pCurrentArrayContainer;
        return sp;
    case EXT_RESTOREAREF:
        g_pCurrentArrayContainer = g_pSavedArrayContainer;
        g_pSavedArrayContainer = nullptr;
        return sp;
    case EXT_ISNULLISH: {
        const RValue* top = VM_Value(sp);
        const uint32_t kind = RValue_Kind(top);
        const bool nullish = kind == VALUE_UNDEFINED || (kind == VALUE_PTR && !top->ptr);
        sp -= 4;
        VM_Store<int32_t>(sp, nullish ? 1 : 0);
        return sp;
    }
    default:
        VM_Error(state, "Unhandled break instruction %08x", shortField);
        return sp;
    }
}
