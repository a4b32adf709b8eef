// A runner whose compiled game waits for an IDE before it prepares its
// scripts: it installs the debug server on 127.0.0.1 with the wait flag, and
// runs until the IDE has quit and the server is gone.
#include <cstdlib>

#include "Files/Code/CallStack.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/GameLink.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/DebugRemote/DebugServer.h"
#include "Files/Runner/Runner_Form.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/Console.h"
#include "Platform/RunnerExit.h"
#include "Win32/CommandLine_Parse.h"
#include "Win32/WinMain.h"
#include "host/net/Socket.h"
#include "tests/e2e_game/DebugGame.h"

namespace {

void Step(VXObjectBase*, VXObjectBase*)
{
    if (!Debug_HasServer())
        g_PendingRoom = PENDING_ROOM_END;
}

LinkCode g_Rows[] = {
    LinkCode{"lxl_Object_test_event", reinterpret_cast<void (*)()>(Step), nullptr},
};
static_assert(sizeof(g_Rows) / sizeof(g_Rows[0]) == DEBUG_ROW_COUNT);

bool FillLinkRecord(GameLinkRecord* record)
{
    *record = GameLinkRecord{};
    record->callStackHead = &g_pCallStackHead;
    record->codeCount = DEBUG_ROW_COUNT;
    record->code = g_Rows;
    const char* port = getenv(kDebugGamePortVariable);
    const uint8_t loopback[4] = {127, 0, 0, 1};
    host::SocketSetBindAddress(loopback);
    if (!port || !Debug_InstallServer(atoi(port), 0, true))
        g_pErrorConsole->Output("The debug game has no debug server\n");
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    char* commandLine = CommandLine_FromArgv(argc, argv);
    Runner_SetGameLinkFiller(FillLinkRecord);
    const int code = WinMain(commandLine);
    GC_StopThread();
    Runner_Exit(code);
}
