// Stepping through code for the debugger: by source line and by the depth
// of the runs and frames.
#include "Files/Code/Code.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/Code/VM/VM_DebugInfo.h"

namespace {

// The sum of depth + 1 over every run from this one outward.
int32_t TotalDepth(const VMState* state)
{
    int32_t depth = 0;
    for (; state; state = state->previous)
        depth += state->depth + 1;
    return depth;
}

// Code with debug information: a line table over its source text.
bool HasSource(const VMState* state)
{
    return state->frame->code->lineTable && state->frame->code->source;
}

int32_t CurrentLine(const VMState* state)
{
    const LineEntry* entry = DebugInfo_FindLineEntry(state->frame->code->lineTable, state->currentPc);
    return DebugInfo_GetLineNumber(entry, state->frame->code->source, nullptr);
}

bool StepReached(const VMState* state)
{
    if (g_VMStep.mode < 0 || !HasSource(state))
        return false;
    const bool otherSource = state->frame->code->source != g_VMStep.source;
    if (!otherSource && CurrentLine(state) == g_VMStep.line)
        return false;
    if (g_VMStep.mode == 0)
        return true;
    if (TotalDepth(state) > g_VMStep.depth)
        return false;
    return g_VMStep.mode == 1 || (g_VMStep.mode == 2 && otherSource);
}

}  // namespace

void VMStep_Clear()
{
    g_VMStep = {-1, nullptr, -1, 0};
}

void VMStep_Request(int32_t mode)
{
    const VMState* state = g_pCurrentVMState;
    g_VMStep = {mode, nullptr, -1, 0};
    if (!state)
        return;
    g_VMStep.source = state->frame->code->source;
    g_VMStep.line = HasSource(state) ? CurrentLine(state) : -1;
    g_VMStep.depth = TotalDepth(state);
}

bool VMStep_ShouldBreak(const VMState* state)
{
    return StepReached(state) || g_VMBreakRequest != 0;
}
