// A time line's moments: ascending times with an event each, their lookups,
// the changes scripts make, and the moments read from a TMLN record.
#include "Files/TimeLine/TimeLine.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Code/Code.h"
#include "Files/Object/Event_Context.h"
#include "Files/Object/Object.h"
#include "Files/Object/Object_Event.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

// A moment's event belongs to no object.
constexpr int32_t kNoOwner = -1;

// The events of running moments, with their holds, and whether they were
// released meanwhile.
struct RunningMoment {
    TimeLineMoment entry;
    // Nested runs of the same moment share one record; the event may be deleted when this reaches
    // 0.
    int32_t holds;
    // Set by ReleaseEntry when the time line gave the event up during a run; the last hold then
    // deletes it.
    bool released;
};
std::vector<RunningMoment> g_Running;

// The pointer reaches into the vector, so it must not be kept across a push or pop.
RunningMoment* FindRunning(TimeLineMoment entry)
{
    for (RunningMoment& running : g_Running) {
        if (running.entry == entry)
            return &running;
    }
    return nullptr;
}

// The entry must be a CEvent pointer, not 0 or a script value; its code is deleted first because
// the event holds the pointer to it.
void DeleteEvent(TimeLineMoment entry)
{
    auto* event = reinterpret_cast<CEvent*>(entry);
    delete event->code;
    delete event;
}

// Gives up a time line's ownership of an entry. Script values and 0 own nothing; a running event
// is just marked, and others are deleted at once.
void ReleaseEntry(TimeLineMoment entry)
{
    if (entry == 0 || TimeLineMoment_IsScript(entry))
        return;
    if (RunningMoment* running = FindRunning(entry)) {
        running->released = true;
        return;
    }
    DeleteEvent(entry);
}

}  // namespace

// Scripts and 0 are recorded too, but ReleaseEntry never marks them, so ending their hold deletes
// nothing.
TimeLineMomentHold::TimeLineMomentHold(TimeLineMoment entry) : m_entry(entry)
{
    if (RunningMoment* running = FindRunning(entry))
        ++running->holds;
    else
        g_Running.push_back({entry, 1, false});
}

TimeLineMomentHold::~TimeLineMomentHold()
{
    RunningMoment* running = FindRunning(m_entry);
    if (--running->holds > 0)
        return;
    // Read before the record is overwritten by the last one, which fills its place in the vector.
    const bool released = running->released;
    *running = g_Running.back();
    g_Running.pop_back();
    if (released)
        DeleteEvent(m_entry);
}

CTimeLine::CTimeLine() : self(this) { }

CTimeLine::~CTimeLine()
{
    Clear();
}

void CTimeLine::Clear()
{
    for (int32_t i = 0; i < count; ++i)
        ReleaseEntry(events[i]);
    MemoryManager_Free(events);
    MemoryManager_Free(times);
    events = nullptr;
    times = nullptr;
    count = 0;
}

// Grows or shrinks both arrays without touching the count; false when the
// memory cannot be had (the arrays are then as they were, or larger).
bool CTimeLine::Resize(int32_t length)
{
    auto* grownEvents = static_cast<TimeLineMoment*>(LX_REALLOC(events, sizeof(TimeLineMoment) * uint64_t(length)));
    if (!grownEvents)
        return false;
    // Stored before the second reallocation is tried: the old block may already be gone, and a
    // failure there must not leave events pointing to it.
    events = grownEvents;
    auto* grownTimes = static_cast<int32_t*>(LX_REALLOC(times, sizeof(int32_t) * uint64_t(length)));
    if (!grownTimes)
        return false;
    times = grownTimes;
    return true;
}

TimeLineMoment CTimeLine::GetMomentEvent(int32_t i) const
{
    return i >= 0 && i < count ? events[i] : 0;
}

int32_t CTimeLine::GetMomentTime(int32_t i) const
{
    return i >= 0 && i < count ? times[i] : 0;
}

int32_t CTimeLine::FindMoment(int32_t time) const
{
    for (int32_t i = 0; i < count; ++i) {
        if (times[i] == time)
            return i;
    }
    return -1;
}

// With times 10, 20, 30, an x of 15 gives 1, 20 gives 1 and 35 gives 3. The binary search relies
// on the ascending order.
int32_t CTimeLine::FirstMomentFrom(double x) const
{
    if (count == 0)
        return 0;
    if (x > times[count - 1])
        return count;
    return int32_t(std::lower_bound(times, times + count, x, [](int32_t t, double v) { return t < v; }) - times);
}

// With times 10, 20, 30, an x of 25 gives 1, 30 gives 2 and 5 gives -1.
int32_t CTimeLine::LastMomentUpTo(double x) const
{
    if (count == 0 || x < times[0])
        return -1;
    return int32_t(std::upper_bound(times, times + count, x, [](double v, int32_t t) { return v < t; }) - times) - 1;
}

void CTimeLine::AddMoment(int32_t time, int32_t script)
{
    if (FindMoment(time) >= 0 || !Resize(count + 1))
        return;
    // The new moment goes behind the last earlier one. Adding 25 to 10, 20, 30 gives position 2,
    // and one later moment moves up.
    const int32_t at = count == 0 || time < times[0] ? 0 : LastMomentUpTo(time) + 1;
    const uint64_t later = uint64_t(count - at);
    memmove(times + at + 1, times + at, sizeof(int32_t) * later);
    memmove(events + at + 1, events + at, sizeof(TimeLineMoment) * later);
    times[at] = time;
    events[at] = TimeLineMoment_FromScript(script);
    ++count;
}

void CTimeLine::SetMomentScript(int32_t time, int32_t script)
{
    const int32_t i = FindMoment(time);
    if (i < 0)
        return;
    // Released before it is overwritten, since the slot is the time line's reference to the event.
    // If that event is running, it lives on until its hold ends.
    ReleaseEntry(events[i]);
    events[i] = TimeLineMoment_FromScript(script);
}

void CTimeLine::ClearMoment(int32_t time)
{
    if (count == 0)
        return;
    // A time past the last moment would give the count as index; the limit keeps the read inside
    // the array, and the comparison below then rejects it.
    const int32_t i = std::min(FirstMomentFrom(time), count - 1);
    if (times[i] != time)
        return;
    ReleaseEntry(events[i]);
    const uint64_t later = uint64_t(count - 1 - i);
    memmove(events + i, events + i + 1, sizeof(TimeLineMoment) * later);
    memmove(times + i, times + i + 1, sizeof(int32_t) * later);
    // After the move the last event would stand in two slots, and Clear would release it twice.
    events[count - 1] = 0;
}

// A record is a name offset, a moment count and 8 bytes per moment: the time, then the event's
// offset. Three moments need 24 bytes after the first 8. Zero moments succeed without allocating
// the arrays.
bool CTimeLine::LoadFromRecord(const uint8_t* record)
{
    Clear();
    GameData_Check(record, 8, "time line record");
    const int32_t moments = GameData_ReadS32(record + 4);
    if (moments < 0)
        GameData_Fail("time line moments: negative count %d", moments);
    const uint8_t* entries = record + 8;
    GameData_Check(entries, 8 * uint64_t(moments), "time line moments");
    if (moments == 0)
        return true;
    if (!Resize(moments))
        return false;
    // Counted before it is read, so that a corrupt entry leaves a time line Clear can free.
    memset(events, 0, sizeof(TimeLineMoment) * uint64_t(moments));
    memset(times, 0, sizeof(int32_t) * uint64_t(moments));
    count = moments;
    for (int32_t i = 0; i < moments; ++i) {
        const uint8_t* entry = entries + 8 * uint64_t(i);
        times[i] = GameData_ReadS32(entry);
        const uint32_t eventOffset = GameData_ReadU32(entry + 4);
        // A moment without an event entry has nothing to run.
        if (eventOffset == 0)
            continue;
        auto* event = new CEvent{nullptr, kNoOwner};
        // Stored before its code is loaded, so the time line already owns the event if that load
        // fails.
        events[i] = reinterpret_cast<TimeLineMoment>(event);
        Event_LoadCode(event, eventOffset);
    }
    return true;
}

bool CTimeLine::Prepare()
{
    Run_CurrentEventType = EVENT_TYPE_TIMELINE;
    for (int32_t i = 0; i < count; ++i)
        Run_CurrentEventSubtype = times[i];
    return true;
}
