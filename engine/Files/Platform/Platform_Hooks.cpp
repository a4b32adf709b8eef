#include "Files/Platform/Platform_Hooks.h"

void Platform_RegisterHook() { }

void Platform_TickHook() { }

void Platform_EarlyInitHook() { }

void Platform_ShutdownHook() { }

int OS_LockOrientation()
{
    return 0;
}

void OS_SetPowerSave(bool) { }

int Shop_LeaveRating(const char*, const char*, const char*, const char*)
{
    return 0;
}
