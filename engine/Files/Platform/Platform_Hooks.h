// Services that other platforms fill and this one leaves empty: each returns
// at once, those with a result give 0.
#pragma once

#include <cstdint>

// A cloud service's answer: the bytes before offset describe the data, the
// rest up to size are the data (or the error text when status is negative).
struct CloudCompletion {
    int32_t id;
    int32_t status;
    const char* buffer;
    int32_t size;
    int32_t offset;
};
// Turns an answer into its event's map (through asyncLoad); returns the event's subtype.
using CloudCallback = int32_t (*)(const CloudCompletion* completion, void* unused, int32_t* asyncLoad);

struct AnalyticsPair {
    const char* key;
    double value;
};

// Before the platform family registers its builtins.
void Platform_RegisterHook();
// Every frame, from the platform step.
void Platform_TickHook();
void Platform_EarlyInitHook();
void Platform_ShutdownHook();
int OS_LockOrientation();
void OS_SetPowerSave(bool enable);
int Shop_LeaveRating(const char* title, const char* yes, const char* no, const char* url);
void Cloud_Save(const char* data, const char* description, CloudCallback callback);
void Cloud_Synchronise(CloudCallback callback);
void Analytics_Event(const char* name);
void Analytics_EventExt(const char* name, int32_t count, const AnalyticsPair* pairs);
