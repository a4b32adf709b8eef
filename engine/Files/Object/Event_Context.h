// The event whose code runs now, for the error report and the builtins
// that name it.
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
