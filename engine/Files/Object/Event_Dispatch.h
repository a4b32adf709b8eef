// The one dispatcher through which every object event runs, with its rules
// for a pending room change, its nesting limit and the event context it
// publishes (Run_CurrentEventType and its two neighbours).
#pragma once

#include <cstdint>

#include "Files/Object/Event_Context.h"

class CInstance;
class VXObjectBase;
struct CEvent;

// Event types; the collision type (4) is EVENT_COLLISION of Object.h.
constexpr int32_t EVENT_CREATE = 0;
constexpr int32_t EVENT_DESTROY = 1;
constexpr int32_t EVENT_ALARM = 2;
constexpr int32_t EVENT_STEP = 3;
constexpr int32_t EVENT_KEYBOARD = 5;
constexpr int32_t EVENT_MOUSE = 6;
constexpr int32_t EVENT_OTHER = 7;
constexpr int32_t EVENT_DRAW = 8;
constexpr int32_t EVENT_KEY_PRESS = 9;
constexpr int32_t EVENT_KEY_RELEASE = 10;
constexpr int32_t EVENT_CLEAN_UP = 12;
constexpr int32_t EVENT_GESTURE = 13;
constexpr int32_t EVENT_PRE_CREATE = 14;
constexpr int32_t EVENT_TYPES = 15;

// Step subtypes.
constexpr int32_t EVENT_STEP_NORMAL = 0;
constexpr int32_t EVENT_STEP_BEGIN = 1;
constexpr int32_t EVENT_STEP_END = 2;

// Other subtypes.
constexpr int32_t EVENT_OTHER_GAME_START = 2;
constexpr int32_t EVENT_OTHER_GAME_END = 3;
constexpr int32_t EVENT_OTHER_ROOM_START = 4;
constexpr int32_t EVENT_OTHER_ROOM_END = 5;
constexpr int32_t EVENT_OTHER_USER0 = 10;
// An event key that a skeleton's animation crossed.
constexpr int32_t EVENT_OTHER_ANIMATION_EVENT = 59;

constexpr int32_t EVENT_MAX_NESTING = 32;

// The dispatches in progress.
extern int32_t Event_NestingDepth;
// The argument_relative flag, cleared while event code runs.
extern bool Event_ArgumentRelative;

// Runs the event (type, subtype) of the object on self, with other.
void PerformEvent(VXObjectBase* self, VXObjectBase* other, int32_t objectIndex, int32_t type, int32_t subtype);
// The event of the instance's own object; a script exception that leaves it
// goes to the unhandled-exception report.
void PerformOwnEvent(CInstance* instance, VXObjectBase* other, int32_t type, int32_t subtype);
// The event for every live instance of the room, each as its own other.
void PerformEventForAll(int32_t type, int32_t subtype);
// Without the instance, room and pending-room checks (asynchronous events).
void PerformEventNoChecks(VXObjectBase* self, VXObjectBase* other, int32_t objectIndex, int32_t type, int32_t subtype);
void Event_ExecuteCode(const CEvent* event, VXObjectBase* self, VXObjectBase* other);

// event_inherited: the running event of the parent of the object that defined it.
void Event_Inherited(VXObjectBase* self, VXObjectBase* other);
// event_perform and event_user: the calling instance's own event.
void Event_Perform(VXObjectBase* self, VXObjectBase* other, int32_t type, int32_t subtype);
void Event_User(VXObjectBase* self, VXObjectBase* other, int32_t number);
