// What an error leaves on the interpreter's stack: the owned values of a
// frame (variables, strings, with frames) are found through the body's
// stack map at the instruction in progress.
#include <cstring>

#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/VM/VM_StackMap.h"
#include "Files/Code/VM/WithIterator.h"

namespace {

// Releases one value the stack map found and empties its place, so that a later walk over a
// variable or string finds no reference to drop twice.
void ReleaseAt(UnitKind kind, uint8_t* at)
{
    switch (kind) {
    case UNIT_VAR:
    case UNIT_ELEMENT:
        RValue_Free(VM_Value(at));
        RValue_SetUndefined(VM_Value(at));
        return;
    case UNIT_STRING:
        if (auto* record = VM_Load<RefString*>(at))
            RefString_Release(record);
        VM_Store<RefString*>(at, nullptr);
        return;
    case UNIT_ENV: {
        WithIterator it;
        memcpy(&it, at, sizeof(it));
        VXObjectBase* self = nullptr;
        VXObjectBase* other = nullptr;
        if (it.list)
            WithIterator_End(&it, &self, &other);
        memcpy(at, &it, sizeof(it));
        return;
    }
    default:
        return;
    }
}

}  // namespace

void VMUnwind_ReleaseFrame(VMState* state, int32_t keepDepth)
{
    const VMFrame* frame = state->frame;
    if (!frame || !frame->buffer)
        return;
    // The stack grows down from start, so start - at is a value's depth in bytes. With keepDepth
    // 32, variables at depths 16 and 32 stay and one at 48 is released.
    uint8_t* start = VM_OperandTop(state);
    // What the instruction in progress takes is its own to release.
    VMStackMap_ForEach(frame->buffer, VM_FramePc(state, frame), VM_FrameStarted(state, frame), start,
                       [&](UnitKind kind, uint8_t* at) {
                           if (start - at > keepDepth)
                               ReleaseAt(kind, at);
                       });
}

void VMUnwind_PopFrames(VMState* state, int32_t depth, bool release)
{
    // Each frame is released before it is popped, since VMUnwind_ReleaseFrame works on
    // state->frame.
    while (state->depth > depth) {
        if (release)
            VMUnwind_ReleaseFrame(state, 0);
        VM_PopFrame(nullptr, state);
    }
}

void VMUnwind_ReleaseLeftOver(VMState* state, const uint8_t* sp)
{
    const VMFrame* frame = state->frame;
    VMStackMap_ForEach(frame->buffer, VM_FramePc(state, frame), VM_FrameStarted(state, frame), VM_OperandTop(state),
                       [&](UnitKind kind, uint8_t* at) {
                           // Places below sp were already taken by the instruction, so the release
                           // starts at sp. The running frame must have a buffer.
                           if (at >= sp)
                               ReleaseAt(kind, at);
                       });
}

void VMUnwind_ReleaseAtEnd(VMState* state, const uint8_t* sp)
{
    // The pc moves to the end of the body first, so the release goes by the state there and not at
    // the last instruction run.
    state->currentPc = state->frame->buffer->size;
    VM_ReleaseLeftOver(state, sp);
}
