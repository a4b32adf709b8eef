#include "Win32/RunnerHooks.h"

bool Debug_BreakOnError()
{
    return false;
}

bool RemoteDebugger_ShowError(const char*)
{
    return false;
}
