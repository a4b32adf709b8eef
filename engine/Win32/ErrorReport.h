// The error report: turns a runtime error's text into a script exception
// whose long message says where the error happened.
#pragma once

#include <cstdint>

constexpr int32_t EVENT_TYPE_NONE = -1;
constexpr int32_t EVENT_TYPE_ROOM_CREATION = -2;
constexpr int32_t EVENT_TYPE_TIMELINE = 100000;

// The event context, set by the event dispatcher and the room start.
// Type: an event type or one of the codes above; subtype: the event number
// (a time line's step); resource: the object or time line whose code runs.
extern int32_t Run_CurrentEventType;
extern int32_t Run_CurrentEventSubtype;
extern int32_t Run_CurrentResourceId;
// The running action's number minus one.
extern int32_t Run_CurrentActionIndex;

// Set by the shader compiler before it compiles (event type -1 then names
// the shader in the report).
void ErrorContext_Shader(bool fragment, const char* name);

// Raises the error as a "VXLXLException" struct, thrown natively.
[[noreturn]] void Error_Report(const char* text);

// Makes Error_Print raise its errors through Error_Report.
void ErrorReport_Init();
