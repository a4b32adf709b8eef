/*
 * Describes the code of the current state's running frame, and finds its line from the state's
 * currentPc when that code has both a line table and source.
 */
#include "Files/Code/VM/VM_Hooks.h"

#include "Files/Code/Code.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_DebugInfo.h"

bool VM_GetRunningCodeInfo(VMRunningCodeInfo* info)
{
    const VMState* state = g_pCurrentVMState;
    // With no state, info is left unwritten.
    if (!state)
        return false;
    // A null name becomes an empty string.
    info->name = state->frame->code->name ? state->frame->code->name : "";
    info->hasDebugInfo = state->frame->code->lineTable != nullptr && state->frame->code->source != nullptr;
    info->line = 0;
    info->lineText = "";
    if (info->hasDebugInfo) {
        const LineEntry* entry = DebugInfo_FindLineEntry(state->frame->code->lineTable, state->currentPc);
        info->line = DebugInfo_GetLineNumber(entry, state->frame->code->source, nullptr);
        info->lineText = DebugInfo_GetSourceLineText(entry, state->frame->code->source);
    }
    return true;
}
