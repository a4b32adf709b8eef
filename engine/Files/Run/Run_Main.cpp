#include "Files/Run/Run_Main.h"

#include "Files/Object/Event_Lists.h"
#include "Files/Room/Room_Table.h"
#include "Files/Run/PendingRoom.h"
#include "Files/Run/Run_Room.h"

#include "Win32/Console.h"
#include "Win32/MessagePump.h"
#include "Win32/RunnerState.h"

int32_t Run_Frame()
{
    return 0;
}

void Run_StartGame()
{
    Object_CreateEventLists();
    Run_FreeCarriedInstances();
    if (g_PendingRoom == PENDING_ROOM_NONE || g_PendingRoom == PENDING_ROOM_RESTART)
        g_PendingRoom = Room_First();
    if (g_PendingRoom >= 0)
        Run_StartRoom(g_PendingRoom, true);
}

void Run_EndGame()
{
    Run_EndRoom(true);
    Run_FreeRoomCopies();
}

void Run_Start()
{
    if (g_RunFlag == 0) {
        g_RunFlag = 1;
        Run_StartGame();
    }
    ProcessMessages();
    g_pOutputConsole->Output("**********************************.\n");
    g_pOutputConsole->Output("Entering main loop.\n");
    g_pOutputConsole->Output("**********************************.\n");
}
