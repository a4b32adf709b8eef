// Try records on interpreter frames, the try hooks' work, and the handler
// search, which finds the handler before it pops any frame.
#include <initializer_list>

#include "Files/Code/JS/Exception.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/VM/VM_Try.h"
#include "Files/Code/Variable/Variable_Arguments.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// The frame of a state whose try records decide for it: the first one
// outward that has a record; pops counts the frames above it.
VMFrame* DecidingFrame(VMState* state, int32_t* pops)
{
    VMFrame* frame = VM_CheckFrame(state->frame);
    int32_t depth = state->depth;
    *pops = 0;
    while (depth > 0 && !frame->tryRecord) {
        frame = VM_CheckFrame(VM_CallerFrame(state, frame));
        --depth;
        ++*pops;
    }
    return frame;
}

int32_t TargetOf(const VMTryRecord* record)
{
    return record->catchPc != -1 ? record->catchPc : record->finallyPc;
}

// The checker's depth for a try target, or -1 when it did not see it as one.
int32_t CheckedDepth(const VMState* state, int32_t pc)
{
    if (pc < 0 || pc >= state->frame->buffer->size || (pc & 3) != 0)
        return -1;
    return state->frame->buffer->handlerDepth[pc / 4];
}

}  // namespace

void VMTry_DeleteAll(VMFrame* frame)
{
    if (!frame)
        return;
    while (VMTryRecord* record = frame->tryRecord) {
        frame->tryRecord = record->outer;
        MemoryManager_Free(record);
    }
}

void VMTry_Hook(int32_t catchPc, int32_t finallyPc, RValue* args)
{
    VMState* state = g_pCurrentVMState;
    if (!state || !state->frame)
        return;
    VMFrame* frame = VM_CheckFrame(state->frame);
    uint8_t* resume = reinterpret_cast<uint8_t*>(args) + 32;
    // The catch code starts with the thrown value where the hook's result goes.
    const int32_t depth = int32_t(VM_OperandTop(state) - resume) + 16;
    for (int32_t target : {catchPc, finallyPc}) {
        if (target != -1 && CheckedDepth(state, target) != depth) {
            VM_Error(state, "try target %d is not a checked handler", target);
            return;
        }
    }
    auto* record = static_cast<VMTryRecord*>(LX_ALLOC(sizeof(VMTryRecord), true));
    uint8_t* end = VM_StackEnd(state);
    record->outer = frame->tryRecord;
    record->self = state->frame->self;
    record->other = state->frame->other;
    record->resumeOffset = int32_t(end - resume);
    record->catchPc = catchPc;
    record->finallyPc = finallyPc;
    frame->tryRecord = record;
}

void VMTry_Unhook()
{
    VMState* state = g_pCurrentVMState;
    if (!state || !state->frame)
        return;
    VMFrame* frame = VM_CheckFrame(state->frame);
    VMTryRecord* record = frame->tryRecord;
    if (!record)
        return;
    frame->self = record->self;
    frame->other = record->other;
    frame->tryRecord = record->outer;
    MemoryManager_Free(record);
}

void VMTry_FinishCatch()
{
    g_VMResume.state = nullptr;
}

bool VM_HasActiveHandler()
{
    for (VMState* state = g_pCurrentVMState; state; state = state->previous) {
        int32_t pops;
        const VMFrame* frame = DecidingFrame(state, &pops);
        if (frame->tryRecord && TargetOf(frame->tryRecord) != -1)
            return true;
    }
    return false;
}

bool VM_FindHandler()
{
    for (VMState* state = g_pCurrentVMState; state; state = state->previous) {
        int32_t pops;
        VMFrame* frame = DecidingFrame(state, &pops);
        const VMTryRecord* record = frame->tryRecord;
        if (!record || TargetOf(record) == -1)
            continue;
        // Frames go innermost first, those of the runs inside this one
        // before its own: constructors on one self give its prototypes back
        // in the order they took them.
        for (VMState* inner = g_pCurrentVMState; inner != state; inner = inner->previous)
            VMUnwind_PopFrames(inner, 0, true);
        VMUnwind_PopFrames(state, state->depth - pops, true);
        record = VM_CheckFrame(state->frame)->tryRecord;
        // The handler starts with the stack as its try left it.
        const uint8_t* resume = VM_StackEnd(state) - record->resumeOffset;
        VMUnwind_ReleaseFrame(state, int32_t(VM_OperandTop(state) - resume));
        // Self and other stay as the throw left them until the handler unhooks the record.
        VM_Jump(state, TargetOf(record));
        g_VMResume = {state, record->resumeOffset};
        g_ExceptionUnwinding = true;
        return true;
    }
    return false;
}
