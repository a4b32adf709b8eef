/*
 * Drives one frame of a rollback game while swapping two pieces of shared state around it: the
 * random generator and the read-only depth of managed instances. Rollback_Frame polls the session
 * and honours the wait deadline, then steps through Rollback_AdvanceFrame, or with a plain guarded
 * step while the game is not yet running. Rollback_AdvanceFrame returns true only after the
 * session has been told of the new frame. An ended session is reset on the next call, before any
 * other work.
 */
#include "multiplayer/Rollback_Frame.h"

#include <cstdio>

#include "Files/Base/Random.h"
#include "Files/Base/Random_Draw.h"
#include "Files/Run/Run_Frame.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"
#include "multiplayer/RollbackRefCheck.h"
#include "multiplayer/Rollback_Game.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_Listener.h"
#include "multiplayer/Rollback_State.h"

namespace {

int64_t g_WaitDeadline = 0;
// The generator's state outside the simulated world, for one frame.
RandomState g_GameRandom;

// Inside, the generator is the rollback one and scripts may not seed it.
class SimulatedWorld {
public:
    // There is a single save slot, so two of these must not be alive at once: the inner one would
    // overwrite the saved outer state with the rollback state.
    SimulatedWorld()
    {
        Random_SaveState(&g_GameRandom);
        Random_RestoreState(&g_Rollback.randomState);
        Random_SeedReadOnly = 1;
    }
    ~SimulatedWorld()
    {
        Random_SeedReadOnly = 0;
        Random_SaveState(&g_Rollback.randomState);
        Random_RestoreState(&g_GameRandom);
    }
    SimulatedWorld(const SimulatedWorld&) = delete;
    SimulatedWorld& operator=(const SimulatedWorld&) = delete;
};

void ResetSession()
{
    g_pDebugConsole->Output("Resetting the game state\n");
    g_WaitDeadline = 0;
    Rollback_ResetGame();
}

// False while the wait of a time sync lasts.
bool WaitOver()
{
    if (g_WaitDeadline == 0)
        return true;
    // With a deadline of 500, a clock of 499 still waits; at 500 the deadline is cleared and later
    // frames skip the clock.
    if (Timing_Microseconds() < g_WaitDeadline)
        return false;
    g_WaitDeadline = 0;
    return true;
}

void SimulateLocalFrame()
{
    // Without a local player there is no input to hand over, so the frame advances directly.
    if (g_Rollback.localPlayer == -1) {
        Rollback_AdvanceFrame();
        return;
    }
    const InputBuffer& local = Rollback_PackLocalInput();
    // If the session refuses the input, nothing is simulated and the next driver frame packs the
    // devices afresh.
    if (RollbackSession_AddLocalInput(g_Rollback.session, g_Rollback.localPlayer, local.Data(),
                                      int32_t(local.Size())) == BACKEND_OK)
        Rollback_AdvanceFrame();
}

// A pending room change waits until every player is on this frame.
bool SyncRoomChange()
{
    if (RollbackSession_SyncOnFrame(g_Rollback.session, true) != BACKEND_OK) {
        g_pDebugConsole->Output("Failed sync_on_frame: %ld, skip changing rooms to %d and rerun the frame.\n",
                                long(g_Rollback.currentFrame), g_PendingRoom);
        // The request is dropped because the frame is not counted; when it runs again, the step
        // can ask for the room anew.
        g_PendingRoom = PENDING_ROOM_NONE;
        return false;
    }
    g_pDebugConsole->Output("Success sync_on_frame: %ld, change room to %d.\n", long(g_Rollback.currentFrame),
                            g_PendingRoom);
    return true;
}

// False when the room change ended the game.
bool ChangeRoom()
{
    if (Run_ProcessPendingForRollback())
        return false;
    Rollback_CheckInstanceReferences();
    Rollback_CreatePlayerObjects();
    Rollback_RunStartEvent(Rollback_NewStruct(), false);
    return true;
}

}  // namespace

ManagedObjectGuard::ManagedObjectGuard(const char* reason)
{
    // A depth and not a flag, so nested guards keep the instances read-only until the outermost
    // one is gone.
    ++Rollback_ReadOnlyDepth;
    snprintf(Rollback_ReadOnlyReason, sizeof(Rollback_ReadOnlyReason), "%s", reason);
}

ManagedObjectGuard::~ManagedObjectGuard()
{
    --Rollback_ReadOnlyDepth;
}

void Rollback_SetWaitDeadline(int64_t microseconds)
{
    g_WaitDeadline = microseconds;
}

int64_t Rollback_GetWaitDeadline()
{
    return g_WaitDeadline;
}

void Rollback_Frame(FrameContext*)
{
    if (g_Rollback.ended) {
        ResetSession();
        return;
    }
    if (!g_Rollback.session)
        return;
    {
        SimulatedWorld world;
        Run_FrameStartForRollback();
        RollbackSession_Poll(g_Rollback.session);
        if (!WaitOver()) {
            // A waiting frame neither steps nor draws, but it still collects.
            Run_CollectForRollback();
            return;
        }
        Run_IOForRollback();
        if (g_Rollback.running) {
            SimulateLocalFrame();
        } else {
            ManagedObjectGuard guard(ROLLBACK_REASON_BEFORE_START);
            Run_StepForRollback();
        }
    }
    {
        // No simulated world is alive here, so random numbers used while drawing come from the
        // game's own generator and leave the rollback state as it was.
        ManagedObjectGuard guard(ROLLBACK_REASON_DRAW);
        Run_DrawForRollback();
    }
    SimulatedWorld world;
    Run_CollectForRollback();
}

bool Rollback_AdvanceFrame()
{
    // A reference, because the session writes straight into the buffer that
    // Rollback_CopySyncedInputs then splits per player.
    InputBuffer& synced = Rollback_GetSyncedInputs();
    int32_t disconnectFlags = 0;
    if (RollbackSession_SyncInput(g_Rollback.session, synced.Data(), int32_t(synced.Size()), &disconnectFlags) !=
        BACKEND_OK)
        return false;
    Rollback_CopySyncedInputs();
    Run_StepForRollback();
    // The step can end the game, after which the frame must not be counted or reported to the
    // session.
    if (g_Rollback.ended)
        return false;
    const bool roomChange = g_PendingRoom != PENDING_ROOM_NONE;
    if (roomChange && !SyncRoomChange())
        return false;
    // Counted before the room change, so what ChangeRoom runs already sees the new number; a
    // refused sync above leaves the number unchanged.
    ++g_Rollback.currentFrame;
    Run_SetFrameNumber(g_Rollback.currentFrame);
    Run_SetDestroyFrame(RollbackSession_ConfirmedFrame(g_Rollback.session));
    if (roomChange && !ChangeRoom())
        return false;
    RollbackSession_AdvanceFrame(g_Rollback.session);
    return true;
}
