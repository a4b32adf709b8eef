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

// The objects of an event list as the pass began: a visit that deletes an
// object or changes a parent makes the list anew. Nested passes copy on top
// of the one stack.
class EventListCopy {
public:
    EventListCopy(int32_t type, int32_t subtype);
    ~EventListCopy() { s_stack.resize(m_first); }
    EventListCopy(const EventListCopy&) = delete;
    EventListCopy& operator=(const EventListCopy&) = delete;

    int32_t Count() const { return int32_t(m_end - m_first); }
    // Read again for each object: a nested pass may move the stack.
    int32_t At(int32_t i) const { return s_stack[m_first + size_t(i)]; }

private:
    static std::vector<int32_t> s_stack;
    size_t m_first;
    size_t m_end;
};

// The visit may create and destroy instances, delete objects and change
// parents: destroyed instances stay in the object lists until the purge, and
// the nodes of the lists stay while the walk holds them.
template <typename Visit>
void Event_ForEachEligible(int64_t stamp, int32_t type, int32_t subtype, Visit visit)
{
    const ObjectListWalk walk;
    const EventListCopy objects(type, subtype);
    for (int32_t i = 0; i < objects.Count(); ++i) {
        const CObject* object = Object_Find(objects.At(i));
        if (!object)
            continue;
        for (const ObjectInstanceNode* node = object->ownInstances.head; node; node = node->next) {
            CInstance* instance = node->instance;
            if (instance && Instance_IsEligible(instance, stamp))
                visit(instance);
        }
    }
}
