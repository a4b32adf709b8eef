// The walk every frame handler makes: the objects of an event list, and per
// object the instances of its own list that are live and were made before
// the pass began.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Object/Event_Lists.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"

// Takes the event-pass counter for a new pass.
inline int64_t Event_TakeStamp()
{
    return Event_PassCounter++;
}

inline bool Instance_IsEligible(const CInstance* instance, int64_t stamp)
{
    return instance->IsLive() && instance->creationStamp <= stamp;
}

// The instances a pass visits, gathered before the first visit runs: a visit
// may delete objects, change parents and so the event lists and instance
// lists. Instances stay in memory until the room's purge, which no pass
// overlaps. Nested passes gather on top of the one stack.
class EventEligibleSnapshot {
public:
    EventEligibleSnapshot(int64_t stamp, int32_t type, int32_t subtype);
    ~EventEligibleSnapshot() { s_stack.resize(m_first); }
    EventEligibleSnapshot(const EventEligibleSnapshot&) = delete;
    EventEligibleSnapshot& operator=(const EventEligibleSnapshot&) = delete;

    size_t Count() const { return m_end - m_first; }
    // Read again for each visit: a nested pass may move the stack.
    CInstance* At(size_t i) const { return s_stack[m_first + i]; }

private:
    static std::vector<CInstance*> s_stack;
    size_t m_first;
    size_t m_end;
};

// Each instance gathered that is still eligible when its turn comes.
template <typename Visit>
void Event_ForEachEligible(int64_t stamp, int32_t type, int32_t subtype, Visit visit)
{
    const EventEligibleSnapshot eligible(stamp, type, subtype);
    for (size_t i = 0; i < eligible.Count(); ++i) {
        CInstance* instance = eligible.At(i);
        if (Instance_IsEligible(instance, stamp))
            visit(instance);
    }
}
