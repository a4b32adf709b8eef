// The collector's roots that running code holds outside objects: what each
// frame of each run keeps (its arguments, local slots and locals object, its
// self and other and those of its try records, the prototype a
// constructor's self gets back, and the values its stack map finds below the
// instruction in progress, or with its operands while the debugger holds it
// before it starts: variables, element references' arrays, with records'
// structs), the arguments of a builtin that a run's instruction is calling,
// the values an instruction took off the stack while code it calls runs, and
// the value a throw left pending.
#include <cstring>

#include "Files/Code/Code.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/VM/VM_ElementReference.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/VM/VM_StackMap.h"
#include "Files/Code/VM/WithIterator.h"

namespace {

void Roots_MarkObject(VXObjectBase* object)
{
    if (object)
        GC_MarkGray(object, true);
}

void Roots_MarkValue(const RValue* value)
{
    if (VMElement_NamesArray(value))
        Roots_MarkObject(VMElement_Array(value));
    else
        GC_MarkRootValue(value);
}

void Roots_MarkValues(const RValue* first, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        Roots_MarkValue(&first[i]);
}

// A value of the operand stack, which may sit at any 4-byte boundary.
void Roots_MarkStackValue(UnitKind kind, const uint8_t* at)
{
    switch (kind) {
    case UNIT_VAR:
    case UNIT_ELEMENT: {
        RValue value;
        memcpy(&value, at, sizeof(value));
        Roots_MarkValue(&value);
        return;
    }
    case UNIT_ENV: {
        // The structs the blocks outside it run as: with blocks at any depth
        // hold the self and other they put back.
        WithIterator it;
        memcpy(&it, at, sizeof(it));
        Roots_MarkObject(it.savedSelf);
        Roots_MarkObject(it.savedOther);
        return;
    }
    default:
        return;
    }
}

void Roots_MarkFrame(const VMState* state, const VMFrame* frame)
{
    Roots_MarkValues(VM_FrameArguments(frame), frame->argumentCount);
    RValue* slots = VM_FrameSlots(frame);
    Roots_MarkValues(slots, frame->localSlots);
    Roots_MarkObject(frame->locals);
    Roots_MarkObject(frame->self);
    Roots_MarkObject(frame->other);
    // A constructor's self has the code's statics as its prototype while it
    // runs: the prototype it gets back may be held by the frame alone.
    if (frame->code && (frame->code->codeFlags & CODE_INDEX_CONSTRUCTOR))
        Roots_MarkObject(frame->selfPrototype);
    for (const VMTryRecord* record = frame->tryRecord; record; record = record->outer) {
        Roots_MarkObject(record->self);
        Roots_MarkObject(record->other);
    }
    VMStackMap_ForEach(frame->buffer, VM_FramePc(state, frame), VM_FrameStarted(state, frame),
                       reinterpret_cast<uint8_t*>(slots), Roots_MarkStackValue);
}

}  // namespace

void VM_MarkRoots()
{
    for (const VMState* state = g_pCurrentVMState; state; state = state->previous) {
        for (const VMFrame* frame = state->frame; frame; frame = VM_CallerFrame(state, frame))
            Roots_MarkFrame(state, frame);
        Roots_MarkValues(state->callArguments, state->callArgumentCount);
        Roots_MarkValues(state->heldValues, state->heldCount);
    }
    Exception_MarkPending();
}
