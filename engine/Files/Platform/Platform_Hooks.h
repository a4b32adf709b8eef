// Services that other platforms fill and this one leaves empty: each returns
// at once, those with a result give 0.
#pragma once

// Before the platform family registers its builtins.
void Platform_RegisterHook();
// Every frame, from the platform step.
void Platform_TickHook();
void Platform_EarlyInitHook();
void Platform_ShutdownHook();
int OS_LockOrientation();
void OS_SetPowerSave(bool enable);
int Shop_LeaveRating(const char* title, const char* yes, const char* no, const char* url);
