// Entering and leaving the frame of a script call: the frame record below
// the arguments, and the state's frame pointer switched to it and back.
// Both the call handlers and the fast loop run them, the loop inline.
#pragma once

#include <cstdint>
#include <cstring>

#include "Files/Code/Code.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Debug/Profiler.h"
#include "Lumbrix/CommandLine.h"

// "-trace" on the command line or the debug_event switch.
inline bool VM_Tracing()
{
    return g_VMTrace || g_CommandLine.trace;
}

// The instruction number of an instruction's start pc, the end's own number
// at the end or past it; pc is never negative, and a shift spares the
// division a signed quarter costs.
[[gnu::always_inline]] inline int32_t VM_IndexAt(const int32_t* indexMap, int32_t pc, int32_t size)
{
    return indexMap[uint32_t(pc < size ? pc : size) >> 2];
}

// The instruction index at the state's pc, in the buffer it runs.
[[gnu::always_inline]] inline void VM_LoadIndex(VMState* state)
{
    const VMBuffer* buffer = state->frame->buffer;
    state->frame->instructionIndex = VM_IndexAt(buffer->indexMap, state->frame->pc, buffer->size);
}

// The local slots a frame of code keeps on the value stack: its count of
// locals. None where its locals object is given, where it has no locals or
// does not say how many (a call would pay for the most any code has), and
// where it has more than the stack keeps: those make the object on first use.
[[gnu::always_inline]] inline int32_t VM_FrameLocalSlots(const CCode* code, const VXObjectBase* locals)
{
    if (locals || (code->codeFlags & 4))
        return 0;
    const int32_t count = code->localsCount;
    return count > 0 && count <= VM_MAX_LOCAL_SLOTS ? count : 0;
}

// Points the state's local cells at a frame's locals, the running one's.
[[gnu::always_inline]] inline void VM_TakeLocalCells(VMState* state, const VMFrame* frame)
{
    if (const VXObjectBase* locals = frame->locals) {
        state->localCells = locals->slots;
        state->localCellCount = locals->slots ? uint32_t(locals->slotCount) : 0;
        return;
    }
    state->localCells = VM_FrameSlots(frame);
    state->localCellCount = uint32_t(frame->localSlots);
}

[[gnu::always_inline]] inline void VM_TakeLocalCells(VMState* state)
{
    VM_TakeLocalCells(state, state->frame);
}

// RValue_Free out of line, so that the loops over a frame's values keep
// nothing of it around their one test.
[[gnu::noinline, gnu::cold]] inline void VM_FreeOwningValue(RValue* value)
{
    RValue_Free(value);
}

// Releases a value a frame leaves: one test passes over the kinds that own
// nothing, as reals and unset slots do.
[[gnu::always_inline]] inline void VM_FreeFrameValue(RValue* value)
{
    constexpr uint32_t kMayOwn = KIND_OWNING_MASK | (1u << VALUE_PTR);
    if ((kMayOwn >> (value->kind & 31)) & 1) [[unlikely]]
        VM_FreeOwningValue(value);
}

// Releases the values of a frame's local slots.
[[gnu::always_inline]] inline void VM_FreeFrameSlots(const VMFrame* frame)
{
    RValue* first = VM_FrameSlots(frame);
    const int32_t count = frame->localSlots;
    for (int32_t i = 0; i < count; ++i)
        VM_FreeFrameValue(&first[i]);
}

[[gnu::always_inline]] inline void VM_FreeLocalSlots(VMState* state)
{
    VM_FreeFrameSlots(state->frame);
}

// Sets the slots from first to end unset: payload and flags zero, in one
// store each.
[[gnu::always_inline]] inline void VM_UnsetSlots(RValue* first, const RValue* end)
{
    using Bytes16 = uint64_t __attribute__((vector_size(16)));
    const Bytes16 unset = {0, uint64_t(VALUE_UNSET) << 32};
    for (RValue* slot = first; slot != end; ++slot)
        memcpy(slot, &unset, sizeof(unset));
}

// Pushes the frame record of a call to code (its buffer prepared, and
// entryIndex the instruction number of the buffer's entry) below the argc
// arguments at sp, which are at least the declared ones and leave room for
// the record below them, and switches the state to the callee with that
// self, with the callee's local slots below the record; returns the
// callee's stack pointer. The caller's record keeps its own place.
[[gnu::always_inline]] inline uint8_t* VM_EnterFrameAt(CCode* code, VMBuffer* buffer, int32_t entryIndex, int32_t argc,
                                                       uint8_t* sp, VMState* state, VXObjectBase* locals,
                                                       VXObjectBase* self)
{
    const uint32_t flags = code->codeFlags;
    const int32_t slots = VM_FrameLocalSlots(code, locals);
    // The callers made room for the record; the slots may want more.
    if (slots > 0 && sp - state->stackBase < VM_STACK_MARGIN + int32_t(sizeof(VMFrame)) + slots * 16) [[unlikely]]
        sp = VMStack_Grow(sp, state, int32_t(sizeof(VMFrame)) + slots * 16);
    const VMFrame* caller = state->frame;
    auto* frame = reinterpret_cast<VMFrame*>(sp - sizeof(VMFrame));
    frame->marker = VM_FRAME_MARKER;
    frame->callerFrameOffset = int32_t(VM_StackEnd(state) - reinterpret_cast<const uint8_t*>(caller));
    frame->pc = buffer->entry;
    frame->instructionIndex = entryIndex;
    frame->argumentCount = argc;
    frame->self = self;
    frame->other = caller->other;
    frame->code = code;
    frame->buffer = buffer;
    frame->tryRecord = nullptr;
    if (flags & CODE_INDEX_CONSTRUCTOR) [[unlikely]] {
        frame->constructed = self;
        frame->selfPrototype = self ? self->prototype : nullptr;
        if (self) {
            self->prototype = code->GetStaticStruct();
            GC_WriteBarrier(self, self->prototype);
        }
    }
    g_pCurrentSelf = self;
    VXObjectBase* const own = flags & 4 ? nullptr : locals;
    const bool given = own || (flags & 4);
    frame->locals = own;
    frame->localsGiven = given ? 1 : 0;
    frame->localsDue = given ? 0 : code->localsCount > 0 ? code->localsCount : g_VarMaxLocals;
    frame->localSlots = slots;
    state->frame = frame;
    // The cells first, from the fields just set: after the slots' stores
    // they would be read back from the record.
    VM_TakeLocalCells(state, frame);
    RValue* first = reinterpret_cast<RValue*>(frame) - slots;
    VM_UnsetSlots(first, reinterpret_cast<const RValue*>(frame));
    ++state->depth;
    if (g_Profiling)
        g_Profiler.Push(PROFILE_CODE, code->index);
    return reinterpret_cast<uint8_t*>(first);
}

// VM_EnterFrameAt for code, at its buffer's entry.
[[gnu::always_inline]] inline uint8_t* VM_EnterFrame(CCode* code, int32_t argc, uint8_t* sp, VMState* state,
                                                     VXObjectBase* locals, VXObjectBase* self)
{
    VMBuffer* buffer = code->bytecode;
    const int32_t entryIndex = VM_IndexAt(buffer->indexMap, buffer->entry, buffer->size);
    return VM_EnterFrameAt(code, buffer, entryIndex, argc, sp, state, locals, self);
}

// Undoes VM_EnterFrame for the running frame: its locals, try records and
// arguments go, and the caller's record is the running one again; returns
// the stack pointer just above the arguments.
[[gnu::always_inline]] inline uint8_t* VM_LeaveFrame(VMState* state)
{
    Profiler_PopIfEnabled();
    VMFrame* frame = VM_CheckFrame(state->frame);
    VMFrame* caller = VM_CallerFrame(state, frame);
    --state->depth;
    // The caller's instruction in progress is the call before its pc.
    state->currentPc = -1;
    // The constructor's own self gets its prototype back: the caller's self
    // may be another object, a callv's or a method's self, and the frame
    // may be left from inside a with, running as its target.
    if ((frame->code->codeFlags & CODE_INDEX_CONSTRUCTOR) && frame->constructed)
        frame->constructed->prototype = frame->selfPrototype;
    RValue* poppedArgs = VM_FrameArguments(frame);
    const int32_t poppedCount = frame->argumentCount;
    if (!frame->localsGiven && frame->locals)
        VM_FreeLocals(frame->locals);
    VM_FreeFrameSlots(frame);
    state->frame = caller;
    VM_TakeLocalCells(state, caller);
    if (frame->tryRecord)
        VMTry_DeleteAll(frame);
    for (int32_t i = 0; i < poppedCount; ++i) {
        VM_FreeFrameValue(&poppedArgs[i]);
        RValue_SetUndefined(&poppedArgs[i]);
    }
    g_pCurrentSelf = caller->self;
    return reinterpret_cast<uint8_t*>(frame) + sizeof(VMFrame) + int64_t(poppedCount) * 16;
}
