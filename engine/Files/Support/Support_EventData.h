// The map behind the event_data builtin variable.
#pragma once

#include <cstdint>

// Set by the events that carry a map (gestures, sequences, skeletons) while
// they run; -1 outside them.
extern int32_t g_EventData;
