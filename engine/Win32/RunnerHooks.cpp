/*
 * Keeps the break-on-error flag, off at start, and answers that no remote debugger took an error.
 */
#include "Win32/RunnerHooks.h"

namespace {

bool g_BreakOnError = false;

}  // namespace

bool Debug_BreakOnError()
{
    return g_BreakOnError;
}

void Debug_SetBreakOnError(bool enabled)
{
    g_BreakOnError = enabled;
}

bool RemoteDebugger_ShowError(const char*)
{
    return false;
}
