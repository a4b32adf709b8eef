// The runner's entry point: the command line goes to WinMain, with the game
// compiled into this executable handed over first.
#include "Files/Code/GC/GC.h"
#include "Files/Runner/Runner_Form.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/RunnerExit.h"
#include "Win32/CommandLine_Parse.h"
#include "Win32/WinMain.h"
#include "game/GameLink.h"

int main(int argc, char** argv)
{
    Runner_PrepareOffscreenDriver();
    char* commandLine = CommandLine_FromArgv(argc, argv);
    Runner_SetGameLinkFiller(Game_FillLinkRecord);
    Game_InitConstants();
    const int code = WinMain(commandLine);
    GC_StopThread();
    Game_FreeConstants();
    Runner_Exit(code);
}
