// The frame's timing state, the frame numbers and the rollback switch.
#pragma once

#include <cstdint>

struct FrameState {
    // Times in microseconds of the clock.
    int64_t frameStart = 0;
    int64_t bodyStart = 0;
    int64_t secondStart = 0;
    int32_t framesInSecond = 0;
    // The fps variable: frames counted in the last whole second.
    int32_t fps = 0;
    int32_t frameRateTarget = 60;
    // Between the starts of the last two frame bodies: delta_time.
    int64_t deltaTime = 0;
    int64_t lastBodyTime = 0;
    // When 0 the frame never waits (the remote debugger can switch it).
    uint8_t timingSwitch = 1;
    int32_t swapInterval = 0;
    // Set while a remote debugger holds the game: the frame skips its body.
    uint8_t paused = 0;
    // Frames that had a draw stage.
    int32_t roomFrameCounter = 0;
    int64_t processFrameCounter = 0;
};
extern FrameState g_Frame;

// The frame being run, counted by the frame; and the frame below which the
// rollback driver lets deferred destroys run (-1 until it sets one).
extern int64_t Run_FrameNumber;
extern int64_t Run_DestroyFrameLimit;

// While on, managed instances obey the rollback rules: writes, creation and
// destruction of them are checked.
extern bool Rollback_ManagedObjects;
// While positive, managed instances must not change; the reason is added to
// the refusal's message.
constexpr int32_t ROLLBACK_REASON_SIZE = 64;
extern int32_t Rollback_ReadOnlyDepth;
extern char Rollback_ReadOnlyReason[ROLLBACK_REASON_SIZE];

// The context a rollback session's frame override receives.
struct FrameContext {
    uint8_t reserved;
    uint8_t rollbackActive;
};
FrameContext* Run_GetFrameContext();
void Run_SetRollbackActive(bool active);
bool Run_IsRollbackActive();
void Run_SetFrameNumber(int64_t frame);
int64_t Run_GetFrameNumber();
void Run_SetDestroyFrame(int64_t frame);
int64_t Run_GetDestroyFrame();
