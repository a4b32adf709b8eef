// The body of a frame and the hooks with which a rollback session drives
// the frame itself.
#pragma once

#include <cstdint>

// Input, the step stage, the draw stage, scrolling and a collection step.
void Run_FrameBody();
// True when the main loop must end.
bool Run_ProcessPendingRoom();

// The rollback driver's replacement for the frame body, with its context.
struct FrameContext {
    uint8_t reserved;
    uint8_t rollbackActive;
};
using FrameOverride = void (*)(FrameContext* context);

void Run_SetFrameOverride(FrameOverride callback);
FrameContext* Run_GetFrameContext();
void Run_SetRollbackActive(bool active);
bool Run_IsRollbackActive();
void Run_SetFrameNumber(int64_t frame);
int64_t Run_GetFrameNumber();
void Run_SetDestroyFrame(int64_t frame);
int64_t Run_GetDestroyFrame();

// The pieces of the body for the rollback driver.
void Run_FrameStartForRollback();
void Run_IOForRollback();
void Run_StepForRollback();
void Run_DrawForRollback();
void Run_CollectForRollback();
bool Run_ProcessPendingForRollback();
