#include "Win32/RunnerHooks.h"

bool Options_AllErrorsFatal()
{
    return false;
}

const char* Object_GetName(int32_t)
{
    return "<undefined>";
}

const char* Room_GetCurrentName()
{
    return "";
}

const char* TimeLine_GetName(int32_t)
{
    return "";
}


const char* SaveArea_GetPath()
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
