#include "Files/Run/Run_Main.h"

#include "Win32/Console.h"
#include "Win32/MessagePump.h"
#include "Win32/RunnerState.h"

int32_t Run_Frame()
{
    return 0;
}

void Run_StartGame() {}

void Run_EndGame() {}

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
