/*
 * Defines the globals behind the frame's timing, frame numbers and rollback state, with plain
 * accessors over them.
 */
#include "Lumbrix/FrameState.h"

FrameState g_Frame;
int64_t Run_FrameNumber = 0;
int64_t Run_DestroyFrameLimit = -1;
bool Rollback_ManagedObjects = false;
int32_t Rollback_ReadOnlyDepth = 0;
char Rollback_ReadOnlyReason[ROLLBACK_REASON_SIZE] = "No error";

namespace {

FrameContext g_FrameContext = {};

}  // namespace

// Hands out the one shared context, so a write to its rollbackActive through the pointer changes
// what Run_IsRollbackActive reports.
FrameContext* Run_GetFrameContext()
{
    return &g_FrameContext;
}

void Run_SetRollbackActive(bool active)
{
    g_FrameContext.rollbackActive = active ? 1 : 0;
}

bool Run_IsRollbackActive()
{
    return g_FrameContext.rollbackActive != 0;
}

void Run_SetFrameNumber(int64_t frame)
{
    Run_FrameNumber = frame;
}

int64_t Run_GetFrameNumber()
{
    return Run_FrameNumber;
}

void Run_SetDestroyFrame(int64_t frame)
{
    Run_DestroyFrameLimit = frame;
}

int64_t Run_GetDestroyFrame()
{
    return Run_DestroyFrameLimit;
}
