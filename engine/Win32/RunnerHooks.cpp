#include "Win32/RunnerHooks.h"

const char* Room_GetCurrentName()
{
    return "";
}

bool Debug_BreakOnError()
{
    return false;
}

bool RemoteDebugger_ShowError(const char*)
{
    return false;
}
