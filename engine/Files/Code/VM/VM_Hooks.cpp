#include "Files/Code/VM/VM_Hooks.h"

#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_DebugInfo.h"

bool VM_GetRunningCodeInfo(VMRunningCodeInfo* info)
{
    const VMState* state = g_pCurrentVMState;
    if (!state)
        return false;
    info->name = state->name ? state->name : "";
    info->hasDebugInfo = state->lineTable != nullptr && state->source != nullptr;
    info->line = 0;
    info->lineText = "";
    if (info->hasDebugInfo) {
        const LineEntry* entry = DebugInfo_FindLineEntry(state->lineTable, state->currentPc);
        info->line = DebugInfo_GetLineNumber(entry, state->source, nullptr);
        info->lineText = DebugInfo_GetSourceLineText(entry, state->source);
    }
    return true;
}
