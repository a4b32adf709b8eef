/*
 * Gives the platform services empty bodies, so their callers need no special case here.
 */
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

// The callback is never called, so a caller must not wait for an answer.
void Cloud_Save(const char*, const char*, CloudCallback) { }

void Cloud_Synchronise(CloudCallback) { }

void Analytics_Event(const char*) { }

void Analytics_EventExt(const char*, int32_t, const AnalyticsPair*) { }
