/*
 * Raises step and alarm events and runs the time line moments that instances pass. Steps and
 * alarms go by the objects that have the event; time lines walk the room's active list, since they
 * belong to the instance. StepTimeline picks the range for one step, two walks find its moments by
 * time, and PerformTimelineMoment runs each one. A moment is game code that may change its own
 * time line or instance, so both are looked up again after it.
 */
#include "Files/Run/Run_Handlers.h"

#include "Files/Code/Value/RValue.h"
#include "Files/Debug/Profiler.h"
#include "Files/Object/Event_Context.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Event_Eligible.h"
#include "Files/Room/Room.h"
#include "Files/Script/Script.h"
#include "Files/TimeLine/TimeLine.h"
#include "Lumbrix/PendingRoom.h"

namespace {

// The event context of a running moment: its time line and time.
constexpr int32_t kTimeLineEventType = 100000;

// Moments are found by time, not by position: a moment that clears, adds or
// replaces moments moves the later ones. The walk ends when the time line
// at the index is no longer the one it began with.
void RunMomentsForward(CInstance* instance, int32_t index, const CTimeLine* timeline, double from, double to)
{
    for (double at = from; TimeLine_Get(index) == timeline;) {
        const int32_t m = timeline->FirstMomentFrom(at);
        // The end is left out: position 3 with speed 2 runs the moments at 3 and 4, and 5 opens
        // the next step.
        if (m >= timeline->GetMomentCount() || timeline->GetMomentTime(m) >= to)
            return;
        // Worked out before the moment runs, because its code may move or remove entry m.
        at = double(timeline->GetMomentTime(m)) + 1.0;
        PerformTimelineMoment(instance, instance, index, m);
    }
}

// The moments in (to, from], the mirror of the forward range: stopping at the
// first moment >= to would skip one moment in every step.
void RunMomentsBackward(CInstance* instance, int32_t index, const CTimeLine* timeline, double from, double to)
{
    for (double at = from; TimeLine_Get(index) == timeline;) {
        const int32_t m = timeline->LastMomentUpTo(at);
        // Position 5 with speed -2 runs the moments at 5 and 4, and leaves 3 to the next step.
        if (m < 0 || timeline->GetMomentTime(m) <= to)
            return;
        at = double(timeline->GetMomentTime(m)) - 1.0;
        PerformTimelineMoment(instance, instance, index, m);
    }
}

void StepTimeline(CInstance* instance, InstancePathState* state, const CTimeLine* timeline)
{
    const int32_t index = state->timelineIndex;
    const float p = state->timelinePosition;
    const float s = state->timelineSpeed;
    // With speed 0, moving the position by hand still runs moments: from 2 to 6 it runs those at 2
    // to 5, once, since the previous position then becomes 6. Moving it back runs none.
    if (s > 0.0f)
        RunMomentsForward(instance, index, timeline, p, double(p) + s);
    else if (s < 0.0f)
        RunMomentsBackward(instance, index, timeline, p, double(p) + s);
    else
        RunMomentsForward(instance, index, timeline, state->timelinePositionPrevious, p);
    // The moments may have replaced the state or the time line.
    state = instance->pathState;
    if (!state)
        return;
    // Advances only if the moments left the position alone, so a jump made by a moment stands.
    if (state->timelinePosition == p)
        state->timelinePosition = p + s;
    state->timelinePositionPrevious = p;
    const CTimeLine* current = TimeLine_Get(state->timelineIndex);
    if (!(instance->instanceFlags & INSTANCE_FLAG_TIMELINE_LOOP) || !current || current->GetMomentCount() < 1)
        return;
    const float lastTime = float(current->GetMomentTime(current->GetMomentCount() - 1));
    // Wraps only past the last time: with the last moment at 10 and speed 1, position 10 still
    // runs it in the next step, and then 11 goes to 0. Any overshoot is dropped.
    if (s >= 0.0f && state->timelinePosition > lastTime)
        state->timelinePosition = 0.0f;
    else if (s < 0.0f && state->timelinePosition < 0.0f)
        state->timelinePosition = lastTime;
}

}  // namespace

void HandleStep(int32_t subtype)
{
    ProfilerScope section(PROFILE_HANDLE_STEP);
    Event_ForEachEligible(Event_TakeStamp(), EVENT_STEP, subtype,
                          [subtype](CInstance* instance) { PerformOwnEvent(instance, instance, EVENT_STEP, subtype); });
}

void HandleAlarm()
{
    ProfilerScope section(PROFILE_HANDLE_ALARM);
    const int64_t stamp = Event_TakeStamp();
    for (int32_t a = 0; a < INSTANCE_ALARMS; ++a) {
        Event_ForEachEligible(stamp, EVENT_ALARM, a, [a](CInstance* instance) {
            // Negative means off. An alarm of 2 drops to 1, then to 0 with its event, then to -1
            // and rests there.
            if (instance->alarm[a] < 0)
                return;
            instance->SetAlarm(a, instance->alarm[a] - 1);
            if (instance->alarm[a] == 0)
                PerformOwnEvent(instance, instance, EVENT_ALARM, a);
        });
    }
}

void HandleTimelines()
{
    if (!Room_Current)
        return;
    const int64_t stamp = Event_TakeStamp();
    for (CInstance* instance = Room_Current->activeHead; instance;) {
        // Read before the moments run, since their code may take this instance out of the list.
        CInstance* next = instance->nextInstance;
        InstancePathState* state = instance->pathState;
        if (Instance_IsEligible(instance, stamp) && (instance->instanceFlags & INSTANCE_FLAG_TIMELINE_RUNNING) &&
            state && state->timelineIndex >= 0) {
            const CTimeLine* timeline = TimeLine_Get(state->timelineIndex);
            if (timeline && timeline->GetMomentCount() > 0)
                StepTimeline(instance, state, timeline);
        }
        instance = next;
    }
}

void PerformTimelineMoment(VXObjectBase* self, VXObjectBase* other, int32_t timelineIndex, int32_t m)
{
    // Once a room change is pending no more moments run, though StepTimeline still moves the
    // position on.
    if (g_PendingRoom != PENDING_ROOM_NONE)
        return;
    // Looked up on every moment: a moment may delete its own time line.
    const CTimeLine* timeline = TimeLine_Get(timelineIndex);
    if (!timeline || m < 0 || m >= timeline->GetMomentCount())
        return;
    const TimeLineMoment entry = timeline->GetMomentEvent(m);
    if (!entry)
        return;
    const int32_t type = Run_CurrentEventType, subtype = Run_CurrentEventSubtype, object = Run_CurrentResourceId;
    Run_CurrentResourceId = timelineIndex;
    Run_CurrentEventType = kTimeLineEventType;
    Run_CurrentEventSubtype = timeline->GetMomentTime(m);
    // Brings back the outer event's context also when the moment's code throws.
    struct Restore {
        int32_t type, subtype, object;
        ~Restore()
        {
            Run_CurrentEventType = type;
            Run_CurrentEventSubtype = subtype;
            Run_CurrentResourceId = object;
        }
    } restore{type, subtype, object};
    if (TimeLineMoment_IsScript(entry)) {
        RValue result;
        RValue_SetUndefined(&result);
        Script_Execute(TimeLineMoment_Script(entry), self, other, 0, &result, nullptr);
        RValue_Free(&result);
        return;
    }
    // Keeps the entry while its code runs, as that code may delete the time line.
    const TimeLineMomentHold hold(entry);
    Event_ExecuteCode(reinterpret_cast<const CEvent*>(entry), self, other);
}
