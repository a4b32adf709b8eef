// Readable names of events, keys and mouse events for error messages. A
// formatted name lives in a buffer of its function until the next call.
#pragma once

#include <cstdint>

const char* Event_GetName(int32_t type, int32_t number);
const char* Key_GetName(int32_t key);
const char* MouseEvent_GetName(int32_t number);
const char* OtherEvent_GetName(int32_t number);
const char* AsyncEvent_GetName(int32_t number);
