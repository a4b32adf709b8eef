// The rollback frame driver: while a session exists it runs in place of the
// runner's frame body. It polls the session, gives it the local input, runs
// the step stage once per simulated frame inside the simulated world (with
// the random state that the saved states carry), and draws and collects
// outside it. After the session has ended its next frame resets the
// rollback state and uninstalls the driver.
#pragma once

#include <cstdint>

#include "Lumbrix/FrameState.h"

constexpr const char* ROLLBACK_REASON_BEFORE_START = "Managed object can't be changed before the game has started";
constexpr const char* ROLLBACK_REASON_DRAW = "Managed object can't be changed during the draw event";

void Rollback_Frame(FrameContext* context);
// Synchronises the inputs and simulates one frame; false when no frame was
// simulated (refused inputs, an ended session, a refused room change or the
// game's end).
bool Rollback_AdvanceFrame();

// A time on the clock of Timing_Microseconds before which no frame is
// simulated; 0 for none.
void Rollback_SetWaitDeadline(int64_t microseconds);
int64_t Rollback_GetWaitDeadline();

// Raises the read-only depth of managed instances, with its reason, for its
// lifetime.
class ManagedObjectGuard {
public:
    explicit ManagedObjectGuard(const char* reason);
    ~ManagedObjectGuard();
    ManagedObjectGuard(const ManagedObjectGuard&) = delete;
    ManagedObjectGuard& operator=(const ManagedObjectGuard&) = delete;
};
