// The program's state for the IDE: the code that runs, its call stack, and
// what the game holds around it.
#include <algorithm>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Variable/Variable_Arguments.h"
#include "Files/Debug/Debug_Capture.h"
#include "Files/DebugRemote/DebugPacket.h"
#include "Files/DebugRemote/DebugValues.h"
#include "Files/DebugRemote/DebugWriters.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Object/Instance.h"

namespace {

// Counted for each state apart, so a stack of several states may give more than 100 callers.
constexpr int32_t kMaxFramesPerState = 100;
// The render states, the draw colour, the draw alpha and a reserved word.
constexpr uint32_t kRenderWords = 38;

// Flags of 24 have bits 3 and 4 set: 24 >> 3 is 3, whose lowest bit is 1.
bool Bit(int32_t flags, int32_t bit)
{
    return (flags >> bit) & 1;
}

// A frame without code gives 0.
uint64_t CodeAddress(const VMBuffer* buffer)
{
    return buffer ? uint64_t(uintptr_t(buffer->code)) : 0;
}

void WriteArguments(IBuffer* buffer, const RValue* arguments, int32_t count)
{
    // Null arguments or a negative count give a list of 0, so the count written matches the values
    // that follow.
    count = arguments ? std::max(count, 0) : 0;
    Debug_WriteU32(buffer, uint32_t(count));
    for (int32_t i = 0; i < count; ++i)
        Debug_WriteRValue(buffer, &arguments[i]);
}

// An outer state's entry; false when the list ended at it.
bool WriteStateEntry(DebugList* list, const VMState* state)
{
    if (!Debug_ListTakes(list))
        return false;
    IBuffer* buffer = list->reply;
    Debug_WriteU64(buffer, uint64_t(uintptr_t(state->frame->buffer->code)));
    Debug_WriteU32(buffer, uint32_t(state->currentPc));
    Debug_WriteInstanceRef(buffer, state->frame->self);
    Debug_WriteInstanceRef(buffer, state->frame->other);
    WriteArguments(buffer, VM_Arguments(state), state->frame->argumentCount);
    Debug_WriteMembers(buffer, state->frame->locals, true);
    // The arguments and locals belong to the entry: if one of them did not fit, the whole entry is
    // taken back.
    return Debug_ListKeeps(list);
}

// The callers of the state's frames, innermost first; false when the list
// ended among them.
bool WriteFrames(DebugList* list, const VMState* state)
{
    IBuffer* buffer = list->reply;
    const int32_t limit = std::min(state->depth, kMaxFramesPerState);
    // The walk begins at the state's current frame but writes from its caller on; the current one
    // is written by WriteRunningCode or WriteStateEntry. It ends at the limit or where no caller
    // is left.
    const VMFrame* frame = state->frame;
    for (int32_t i = 0; i < limit && (frame = VM_CallerFrame(state, frame)); ++i) {
        if (!Debug_ListTakes(list))
            return false;
        Debug_WriteU64(buffer, CodeAddress(frame->buffer));
        Debug_WriteU32(buffer, uint32_t(frame->pc));
        Debug_WriteInstanceRef(buffer, frame->self);
        Debug_WriteInstanceRef(buffer, frame->other);
        WriteArguments(buffer, VM_FrameArguments(frame), frame->argumentCount);
        Debug_WriteMembers(buffer, frame->locals, true);
        if (!Debug_ListKeeps(list))
            return false;
    }
    return true;
}

void WriteRenderState(IBuffer* buffer, bool want)
{
    if (!want) {
        // A count of 0 stands in for the states, so that the fields after it can still be found.
        Debug_WriteU32(buffer, 0);
        return;
    }
    // The count is fixed, so WriteStates has to give 35 words: 38 less the three written here.
    Debug_WriteU32(buffer, kRenderWords);
    g_RenderStateManager.WriteStates(buffer);
    Debug_WriteU32(buffer, GR_Draw_GetColour());
    Debug_WriteU32(buffer, Colour_AlphaToByte(GR_Draw_GetAlpha()));
    Debug_WriteU32(buffer, 0);
}

void WriteRunningCode(IBuffer* buffer, VMState* state, int32_t flags)
{
    Debug_WriteU64(buffer, uint64_t(uintptr_t(state->frame->buffer->code)));
    Debug_WriteU32(buffer, uint32_t(state->currentPc));
    Debug_WriteInstanceRef(buffer, state->frame->self);
    Debug_WriteInstanceRef(buffer, state->frame->other);
    Debug_WriteMembers(buffer, state->frame->locals, Bit(flags, 4));
    // The running code's self need not be an instance; then the word is 0, just as when bit 5 is
    // not set.
    CInstance* self = Instance_FromObject(state->frame->self);
    if (Bit(flags, 5) && self) {
        Debug_WriteU32(buffer, 1);
        Debug_WriteInstance(buffer, self);
    } else {
        Debug_WriteU32(buffer, 0);
    }
    Debug_WriteCallStack(buffer, state, Bit(flags, 6));
}

}  // namespace

void Debug_WriteCallStack(IBuffer* buffer, VMState* state, bool want)
{
    if (!want) {
        // This marks a stack that was not asked for, apart from 0, which is a stack whose running
        // code has no arguments.
        Debug_WriteU32(buffer, 0xFFFFFFFFu);
        return;
    }
    // The arguments of the running code stand before the list and outside its count.
    const ScriptArguments arguments = Script_Arguments();
    WriteArguments(buffer, arguments.values, arguments.count);
    DebugList list = Debug_BeginList(buffer);
    for (const VMState* at = state; at; at = at->previous) {
        // The first state gets no entry of its own, as its running code is written before the
        // stack. With 2 callers there and an outer state with 1 caller, the list holds 2 + 1 + 1 =
        // 4 entries.
        if (at != state && !WriteStateEntry(&list, at))
            break;
        if (!WriteFrames(&list, at))
            break;
    }
    // Reached after a break as well, so a list cut short still gets the count of what it kept.
    Debug_EndList(&list);
}

// The same parts as in the full state, without the running code, the gathered text or the last
// error, and so with nothing to clear afterwards.
void Debug_WriteGlobalsAndStructures(IBuffer* buffer, int32_t flags)
{
    Debug_WriteGlobals(buffer, Bit(flags, 3));
    Debug_WriteStructureCounts(buffer);
    Debug_WriteRoomInstances(buffer, Bit(flags, 0));
}

// The flags choose the parts: bit 0 the room's instances, 1 the render states, 2 textures and
// surfaces, 3 globals, 4 locals, 5 the self instance, 6 the call stack. Flags of 88, which is 64 +
// 16 + 8, ask for the call stack, locals and globals. A part not chosen is still called, with
// false, to keep its place in the reply.
void Debug_WriteVMState(IBuffer* buffer, int32_t flags)
{
    // With no code running, a word of 64 set bits takes the place of the code address, and the
    // fields of the running code are left out.
    if (VMState* state = g_pCurrentVMState)
        WriteRunningCode(buffer, state, flags);
    else
        Debug_WriteU64(buffer, ~uint64_t(0));
    Debug_WriteGlobals(buffer, Bit(flags, 3));
    Debug_WriteOutputText(buffer);
    Debug_WriteStructureCounts(buffer);
    Debug_WriteRoomInstances(buffer, Bit(flags, 0));
    WriteRenderState(buffer, Bit(flags, 1));
    Debug_WriteTexturesAndSurfaces(buffer, Bit(flags, 2));
    Debug_WriteLastError(buffer);
    // Sent whole, the gathered text and the last error go; else they wait
    // for the next reply.
    if (Debug_ReplyWhole(buffer)) {
        Debug_ClearOutputText();
        Debug_ClearLastError();
    }
}
