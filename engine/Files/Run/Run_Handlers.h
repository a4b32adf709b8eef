// The handlers the step stage calls: each raises one family of events on
// the instances of the running room, visiting only the objects that have
// the event and, per object, the instances of its own list.
#pragma once

#include <cstdint>

class VXObjectBase;

// Step events (3, subtype): 1 begin step, 0 step, 2 end step.
void HandleStep(int32_t subtype);
// Counts the alarms down and runs those that reach 0.
void HandleAlarm();
// Advances running time lines and runs the moments they pass.
void HandleTimelines();
// Outside room, intersect boundary, outside view and boundary view events.
void HandleOther();
// Raises the events of completed asynchronous requests.
void HandleAsyncEvents();
// Asynchronous event (7, subtype) on every eligible instance that has it,
// also while a room change is pending.
void Async_DispatchEvent(int32_t subtype);
// Runs moment m of the time line with that index, with self and other.
void PerformTimelineMoment(VXObjectBase* self, VXObjectBase* other, int32_t timelineIndex, int32_t m);
