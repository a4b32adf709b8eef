// Time lines: resources of moments (step numbers, each with an event) that
// instances run through, and the table that holds them by index.
#pragma once

#include <cstdint>

struct CEvent;

// A moment's event entry: a CEvent pointer, or a script added at run time as
// the odd value (script index x 2) + 1; 0 means no event.
using TimeLineMoment = uintptr_t;

inline bool TimeLineMoment_IsScript(TimeLineMoment entry)
{
    return (entry & 1) != 0;
}

inline int32_t TimeLineMoment_Script(TimeLineMoment entry)
{
    return int32_t(entry >> 1);
}

inline TimeLineMoment TimeLineMoment_FromScript(int32_t script)
{
    return TimeLineMoment(intptr_t(script) * 2 + 1);
}

class CTimeLine {
public:
    CTimeLine();
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Deletes the moments' events (with their code) and frees the moments.
    void Clear();
    int32_t GetMomentCount() const { return count; }
    // The event entry of moment i; 0 outside the moments.
    TimeLineMoment GetMomentEvent(int32_t i) const;
    // The time of moment i; 0 outside the moments.
    int32_t GetMomentTime(int32_t i) const;
    // The moment with exactly that time, or -1.
    int32_t FindMoment(int32_t time) const;
    // The first moment whose time is >= x (the count when x is past the last; 0 without moments).
    int32_t FirstMomentFrom(double x) const;
    // The last moment whose time is <= x; -1 without moments or below the first.
    int32_t LastMomentUpTo(double x) const;
    // A new moment running the script, in time order; nothing when a moment has that time.
    void AddMoment(int32_t time, int32_t script);
    // The moment with that time runs the script instead of its event.
    void SetMomentScript(int32_t time, int32_t script);
    // Removes the moment's event and moves the later ones down; the arrays keep
    // their length, so the last moment keeps its time with no event.
    void ClearMoment(int32_t time);
    // Reads the moments of a TMLN record (its name is the table's). Fails the load when the record runs outside the
    // game data; false when the moments cannot be allocated.
    bool LoadFromRecord(const uint8_t* record);
    bool Prepare();

    CTimeLine* self;
    // Parallel arrays in ascending time. The time line owns the CEvent
    // records in them and their code: the object table's event store is
    // emptied when the OBJT chunk is read, which comes after TMLN.
    TimeLineMoment* events = nullptr;
    int32_t* times = nullptr;
    int32_t count = 0;

private:
    bool Resize(int32_t length);
};

// Keeps a moment's event while its code runs: a clear, a replacement or the
// delete of its time line meanwhile frees the event when the hold ends.
class TimeLineMomentHold {
public:
    explicit TimeLineMomentHold(TimeLineMoment entry);
    ~TimeLineMomentHold();
    TimeLineMomentHold(const TimeLineMomentHold&) = delete;
    TimeLineMomentHold& operator=(const TimeLineMomentHold&) = delete;

private:
    TimeLineMoment m_entry;
};

// The table by index; null for an index outside it or an empty slot.
CTimeLine* TimeLine_Get(int32_t index);
bool TimeLine_Exists(int32_t index);
// "<undefined>" outside the table, for an empty slot or a time line without a name.
const char* TimeLine_GetName(int32_t index);
// The lowest index of a time line with exactly that name, or -1.
int32_t TimeLine_Find(const char* name);
int32_t TimeLine_Count();
// A new empty time line named "__newtimeline<index>" at the end of the table; its index.
int32_t TimeLine_Add();
// Deletes the time line; the later ones move down one index and the last slot
// becomes empty. False for an index outside the table or an empty slot.
bool TimeLine_Delete(int32_t index);
// Game data released or the runner shutting down: no table is left.
void TimeLine_Free();
