#include "Files/Code/VM/VM_Hooks.h"

#include "Files/Code/Code.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_DebugInfo.h"

bool VM_GetRunningCodeInfo(VMRunningCodeInfo* info)
{
    const VMState* state = g_pCurrentVMState;
    if (!state)
        return false;
    info->name = state->code->name ? state->code->name : "";
    info->hasDebugInfo = state->code->lineTable != nullptr && state->code->source != nullptr;
    info->line = 0;
    info->lineText = "";
    if (info->hasDebugInfo) {
        const LineEntry* entry = DebugInfo_FindLineEntry(state->code->lineTable, state->currentPc);
        info->line = DebugInfo_GetLineNumber(entry, state->code->source, nullptr);
        info->lineText = DebugInfo_GetSourceLineText(entry, state->code->source);
    }
    return true;
}
