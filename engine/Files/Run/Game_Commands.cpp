#include "Files/Run/Game_Commands.h"

#include "Files/Code/Code.h"
#include "Files/Code/Value/Array.h"
#include "Files/Debug/Debug_Capture.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Room/Room_Run.h"
#include "Files/Room/Room_Table.h"
#include "Files/Runner/Runner_Data.h"
#include "Lumbrix/PendingRoom.h"
#include "Lumbrix/RunnerState.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

bool g_GameEnding = false;

// Clears the ending flag also when the game-end code raises a script exception.
struct EndingScope {
    EndingScope() { g_GameEnding = true; }
    ~EndingScope() { g_GameEnding = false; }
    EndingScope(const EndingScope&) = delete;
    EndingScope& operator=(const EndingScope&) = delete;
};

void AbortWith(const char* message)
{
    // The abort stands even when the report raises a script exception.
    g_PendingRoom = PENDING_ROOM_ABORT;
    Error_Print("%s", message);
}

void RunGameEndCode()
{
    const int32_t count = g_Chunks.gameEndCount;
    // The list runs once, also when its code ends the game again.
    g_Chunks.gameEndCount = -1;
    for (int32_t i = 0; i < count; ++i) {
        CCode code(g_Chunks.gameEnd[i], 0);
        RValue result;
        RValue_SetUndefined(&result);
        Code_ExecuteAndReport(g_pGlobalObject, g_pGlobalObject, &code, &result);
        RValue_Free(&result);
    }
}

}  // namespace

void Command_GotoNextRoom()
{
    const int32_t current = Run_GetCurrentRoomIndex();
    if (current == Room_Last()) {
        AbortWith("Moving to next room after the last room.");
        return;
    }
    Command_GotoRoom(Room_Next(current));
}

void Command_GotoPreviousRoom()
{
    const int32_t current = Run_GetCurrentRoomIndex();
    if (current == Room_First()) {
        AbortWith("Moving to previous room before the first room.");
        return;
    }
    Command_GotoRoom(Room_Previous(current));
}

void Command_RestartGame()
{
    g_PendingRoom = PENDING_ROOM_RESTART;
    if (Debug_GameMessagesOn())
        Debug_AddMessage(kDebugMessageGame, "Game restarted");
}

// A restart the debugger asked for stands: the game neither runs its
// game-end code nor ends.
void Command_EndGame()
{
    if (Debug_RestartPending())
        return;
    {
        EndingScope ending;
        RunGameEndCode();
    }
    g_PendingRoom = PENDING_ROOM_END;
}

void Command_EndGameWithExitCode(bool hasExitCode, int32_t exitCode)
{
    if (hasExitCode)
        g_ExitCode = exitCode;
    if (Game_IsEnding())
        return;
    g_pOutputConsole->Output("###game_end###%d\n", g_ExitCode);
    Command_EndGame();
}

bool Game_IsEnding()
{
    return g_GameEnding;
}
