// The body of a frame and the hooks with which a rollback session drives
// the frame itself.
#pragma once

#include <cstdint>

#include "Files/Run/Run_Frame.h"
#include "Lumbrix/FrameState.h"

// Input, the step stage, the draw stage, scrolling and a collection step.
void Run_FrameBody();
// True when the main loop must end.
bool Run_ProcessPendingRoom();

// The frame's state that PrepareGame resets.
void Run_ResetFrameState();
// The window's cursor as the game's show-cursor option gives it: the
// arrow, or none for a game that draws its own.
void Run_ApplyCursorOption();

// The rollback driver's replacement for the frame body, with its context.
using FrameOverride = void (*)(FrameContext* context);

void Run_SetFrameOverride(FrameOverride callback);

// The pieces of the body for the rollback driver.
void Run_FrameStartForRollback();
void Run_IOForRollback();
void Run_StepForRollback();
void Run_DrawForRollback();
void Run_CollectForRollback();
bool Run_ProcessPendingForRollback();
