// Acting on the pending-room code after the frame body: switching rooms,
// restarting or ending the game.
#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/Debug/Debug_Capture.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Input/GamepadDevice.h"
#include "Files/Input/IO_Main.h"
#include "Files/Room/Room_Run.h"
#include "Files/Room/Room_Table.h"
#include "Files/Run/Game_Save.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Lumbrix/PendingRoom.h"
#include "Lumbrix/RunnerState.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

void SwitchRoom(int32_t roomIndex)
{
    if (Debug_GameMessagesOn())
        Debug_AddMessage(kDebugMessageGame, "Room switch from %s to %s", Room_GetName(Run_GetCurrentRoomIndex()),
                         Room_GetName(roomIndex));
    MemoryManager_TraceEvent("SwitchRoom to %s", Room_GetName(roomIndex));
    Run_EndRoom(false);
    Run_StartRoom(roomIndex, false);
}

bool Run_ProcessPendingRoom()
{
    const int32_t pending = g_PendingRoom;
    switch (pending) {
    case PENDING_ROOM_NONE:
        return false;
    case PENDING_ROOM_END:
    case PENDING_ROOM_ABORT:
        g_RunFlag = 0;
        return true;
    case PENDING_ROOM_LOAD:
        g_PendingRoom = PENDING_ROOM_NONE;
        IO_Clear();
        Game_ProcessQueuedLoad();
        return false;
    case PENDING_ROOM_RESTART:
        Run_EndGame();
        // The end showed the arrow; the restarted game starts with the cursor its option gives.
        Run_ApplyCursorOption();
        // The restarted game learns the pads again.
        Gamepad_RepostDiscovered();
        if (Debug_IsConnected())
            VMBreakpoint_ApplyAll();
        Run_StartGame();
        Debug_OnGameRestart();
        return false;
    default:
        break;
    }
    if (!Room_Exists(pending)) {
        // A room that does not exist would leave the game without a room.
        g_pErrorConsole->Output("Cannot go to room %d: there is no such room\n", pending);
        g_PendingRoom = PENDING_ROOM_NONE;
        return false;
    }
    SwitchRoom(pending);
    return false;
}
