/*
 * Gives a light call its frame and root entry late, and takes them back in reverse.
 */
#include "Files/Code/LightCall.h"

#include "Files/Code/GC/GC.h"

LightCall* g_pLightCall = nullptr;

void LightCall_Complete()
{
    LightCall* call = g_pLightCall;
    if (!call || call->completed)
        return;
    call->record = {g_pCallStackHead, call->row->name, -1};
    // Points into the LightCall itself, so LightCall_Undo must unlink it before that object dies.
    g_pCallStackHead = &call->record;
    GCRoot_Push(nullptr);
    call->completed = true;
}

void LightCall_Undo(LightCall* call)
{
    GCRoot_PopOne();
    g_pCallStackHead = call->record.previous;
}
